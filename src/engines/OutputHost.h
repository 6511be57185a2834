#pragma once

#include <vector>

#include <juce_core/juce_core.h>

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

    virtual std::vector<Feed> feeds() const = 0;

    // Routings name the output they feed: they follow it when it is renamed.
    virtual void outputRenamed (const juce::String& from, const juce::String& to) = 0;
};
