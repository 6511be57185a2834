#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include <juce_core/juce_core.h>

// Polls a condition that another thread or process makes true; false once
// the bound (real time) has passed. The bound only ends a wait for something
// that is never going to happen, so it is generous: a loaded machine must
// not fail a test that would pass, and a passing test never waits it out.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs, int pollMs = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (pollMs));
    }
    return true;
}

inline bool waitForFileToContain (const juce::File& file, const juce::String& text, int timeoutMs)
{
    return waitUntil ([&]
                      { return file.loadFileAsString().contains (text); },
                      timeoutMs);
}
