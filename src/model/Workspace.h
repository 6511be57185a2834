#pragma once

#include "engines/OutputHost.h"
#include "engines/TriggerQueue.h"
#include "model/RoutingTable.h"

// What a workspace is apart from its windows: its routings (and the rules
// between its inputs and outputs) and the settings its outputs read. It is
// the host of every output engine in it. The board and its cards are views
// over it; the window owns it and outlives every card.
class Workspace : public OutputHost
{
public:
    Workspace() = default;

    RoutingTable& getRoutings() noexcept { return routings; }
    const RoutingTable& getRoutings() const noexcept { return routings; }

    // The one copy of the HTTP notifier's settings: the document, the
    // preferences page, the senders and the delivery all use it.
    HttpTriggerSettings& getHttpSettings() noexcept { return httpSettings; }
    const HttpTriggerSettings& getHttpSettings() const noexcept { return httpSettings; }
    TriggerQueue& getTriggerQueue() noexcept { return queue; }

    // OutputHost
    std::vector<Feed> feeds (const SenderEngine& output) const override { return routings.feeds (output); }
    void outputRenamed (const SenderEngine& output, const juce::String& from, const juce::String& to) override { routings.outputRenamed (output, from, to); }
    HttpTriggerSettings* triggerSettings() noexcept override { return &httpSettings; }
    TriggerQueue* triggerQueue() noexcept override { return &queue; }

private:
    // Declared first, gone last: the routings' outputs may still queue while they go.
    HttpTriggerSettings httpSettings;
    TriggerQueue queue;
    RoutingTable routings;

    JUCE_DECLARE_NON_COPYABLE (Workspace)
};
