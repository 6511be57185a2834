#pragma once

#include <functional>

#include <juce_events/juce_events.h>

#include "core/TimeSource.h"

// Runs the message loop (timers, posted frames, device notifications) until
// the condition holds; false after the timeout. The timeout is on real time:
// a test clock that stands still must not make the wait endless.
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}
