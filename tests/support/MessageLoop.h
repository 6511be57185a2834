#pragma once

#include <functional>

#include <juce_events/juce_events.h>

#include "core/TimeSource.h"

// Runs the message loop (timers, posted frames, device notifications) until
// the condition holds; false after the timeout.
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = TimeSource::millisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (TimeSource::millisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}
