#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Registers a callback with a device manager for as long as this object lives,
// so that a test ending early never leaves the device calling a destroyed callback.
class ScopedAudioCallback
{
public:
    ScopedAudioCallback (juce::AudioDeviceManager& devicesToUse, juce::AudioIODeviceCallback& callbackToUse)
        : devices (devicesToUse)
        , callback (callbackToUse)
    {
        devices.addAudioCallback (&callback);
    }

    ~ScopedAudioCallback() { devices.removeAudioCallback (&callback); }

    ScopedAudioCallback (const ScopedAudioCallback&) = delete;
    ScopedAudioCallback& operator= (const ScopedAudioCallback&) = delete;

private:
    juce::AudioDeviceManager& devices;
    juce::AudioIODeviceCallback& callback;
};
