#pragma once

#include <atomic>
#include <functional>
#include <memory>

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

// Runs the message loop until every message posted before the call (the
// command a triggerClick posts, a callAsync) has been delivered: the queue
// is first in, first out, so a marker posted now runs after all of them.
inline bool deliverPostedMessages (int timeoutMs = 10'000)
{
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { delivered->store (true); });
    return runUntil ([&delivered]
                     { return delivered->load(); },
                     timeoutMs);
}

// Keeps the message loop running for a fixed window: only where the window
// itself is what the test is about (nothing may happen within it, or a rate
// is measured over it). A wait for something to happen is runUntil's.
inline void keepRunningFor (int ms)
{
    runUntil ([]
              { return false; },
              ms);
}
