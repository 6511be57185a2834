#include "AudioDeviceWatch.h"

#include "core/TimeSource.h"

AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& devicesToWatch, juce::Component& owner)
    : devices (devicesToWatch)
    , timer (owner, [this]
             { check(); })
{
    timer.startTimer (checkPeriodMs);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    timer.stopTimer();
}

void AudioDeviceWatch::check()
{
    auto* device = devices.getCurrentAudioDevice();
    const bool running = device != nullptr && device->isOpen() && device->isPlaying();

    if (running)
    {
        if (lost)
        {
            lost = false;
            juce::Logger::writeToLog ("Audio device restarted: " + device->getName());
            if (onChange)
                onChange (false);
        }
        return;
    }

    if (! lost)
    {
        // The manager opens and starts a device in one go on this thread and
        // deletes the one the operator closes: a device that is there but
        // stopped has stopped by itself.
        if (device == nullptr)
            return;

        lost = true;
        lostDeviceName = device->getName();
        devices.getAudioDeviceSetup (lostSetup);
        lastAttemptMs = TimeSource::millisecondCounter();
        juce::Logger::writeToLog ("Audio device stopped: " + lostDeviceName + " (" + device->getTypeName() + ")");
        if (onChange)
            onChange (true);
        return;
    }

    const auto now = TimeSource::millisecondCounter();
    if (now - lastAttemptMs < (juce::uint32) retryPeriodMs)
        return;
    lastAttemptMs = now;

    // The manager keeps its callbacks: reopening gives every one of them (the
    // LTC encoders and decoders) the device again. A failed open clears the
    // manager's own setup, so the one from before the loss is used each time.
    devices.closeAudioDevice();
    devices.setAudioDeviceSetup (lostSetup, false);
}
