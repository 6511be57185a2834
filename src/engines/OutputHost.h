#pragma once

#include <vector>

#include <juce_core/juce_core.h>

class HttpTriggerSettings;
class SenderEngine;
class TriggerQueue;

// What an output engine needs from the workspace that routes inputs to it,
// so that the engine never reaches into the workspace itself. Message thread.
class OutputHost
{
public:
    // One routing into the output: its priority (0 leads) and its input's
    // state and time at the moment of asking.
    struct Feed
    {
        int priority = 0;
        bool live = false;
        int timeMs = 0;
    };

    virtual ~OutputHost() = default;

    // Every routing into `output`, whatever its order.
    virtual std::vector<Feed> feeds (const SenderEngine& output) const = 0;

    // Routings name the output they feed: they follow it when it is renamed.
    virtual void outputRenamed (const SenderEngine& output, const juce::String& from, const juce::String& to) = 0;

    // Where an "Ext" output's trigger events go, and whether they go at all.
    // Asked once, when the output is made: the sender thread reads them.
    virtual HttpTriggerSettings* triggerSettings() noexcept { return nullptr; }
    virtual TriggerQueue* triggerQueue() noexcept { return nullptr; }
};
