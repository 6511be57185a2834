#pragma once

#include <functional>

#include <juce_audio_devices/juce_audio_devices.h>

#include "displays/VerticalBlankTimer.h"

// Notices the audio device stopping under the program (its audio server died
// or the device went away) without the operator closing it: logs it, tells
// its owner (the LTC cards show it), and reopens the same device a few
// seconds apart until it runs again, which it logs too. The checks run on the
// message thread with the vertical blank of the owner's window (a plain timer
// outside one), one short open per period, never in a loop.
class AudioDeviceWatch
{
public:
    static constexpr int checkPeriodMs = 250;
    static constexpr int retryPeriodMs = 3000;

    AudioDeviceWatch (juce::AudioDeviceManager& devices, juce::Component& owner);
    ~AudioDeviceWatch();

    bool isDeviceLost() const noexcept { return lost; }

    // Message thread: called with true when the device is lost, false when it runs again.
    std::function<void (bool lost)> onChange;

    // One check, as the timer runs it.
    void check();

private:
    juce::AudioDeviceManager& devices;
    bool lost = false;
    juce::String lostDeviceName;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    juce::uint32 lastAttemptMs = 0;
    VerticalBlankTimer timer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceWatch)
};
