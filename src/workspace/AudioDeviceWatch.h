#pragma once

#include <functional>

#include <juce_audio_devices/juce_audio_devices.h>

// Notices the audio device stopping under the program (its audio server died
// or the device went away) without the operator closing it: logs it, tells
// its owner (the LTC cards show it), and reopens the same device a few
// seconds apart until it runs again, which it logs too. The attempts run on
// the message thread's timer, one short open per period, never in a loop.
class AudioDeviceWatch : private juce::Timer
{
public:
    static constexpr int checkPeriodMs = 250;
    static constexpr int retryPeriodMs = 3000;

    explicit AudioDeviceWatch (juce::AudioDeviceManager& devices);
    ~AudioDeviceWatch() override;

    bool isDeviceLost() const noexcept { return lost; }

    // Message thread: called with true when the device is lost, false when it runs again.
    std::function<void (bool lost)> onChange;

    // One check, as the timer runs it.
    void check();

private:
    void timerCallback() override { check(); }

    juce::AudioDeviceManager& devices;
    bool lost = false;
    juce::String lostDeviceName;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    juce::uint32 lastAttemptMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceWatch)
};
