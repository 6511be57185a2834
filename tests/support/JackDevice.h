#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Switches the manager to its JACK device with the first two inputs and
// outputs on. Empty when that device is open, else what went wrong.
inline juce::String openJackDevice (juce::AudioDeviceManager& devices)
{
    devices.setCurrentAudioDeviceType ("JACK", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices.getAudioDeviceSetup (setup);
    setup.inputChannels.setRange (0, 2, true);
    setup.outputChannels.setRange (0, 2, true);
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    if (const auto error = devices.setAudioDeviceSetup (setup, true); error.isNotEmpty())
        return error;
    if (devices.getCurrentAudioDevice() == nullptr)
        return "no device open";
    if (devices.getCurrentAudioDevice()->getTypeName() != "JACK")
        return "the device open is of type " + devices.getCurrentAudioDevice()->getTypeName();
    return {};
}
