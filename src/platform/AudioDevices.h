#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The program's audio device manager: the framework's device types, with the
// program's own JACK type in place of the framework's (see JackAudioIODeviceType).
class AudioDevices : public juce::AudioDeviceManager
{
public:
    AudioDevices() = default;

    // Opens the saved setup (the default device without one, or when the
    // saved one fails). A saved device that does not open is logged with the
    // reason; the default device failing where there is none is nobody's
    // concern. Returns the manager's error.
    juce::String openSavedOrDefault (int numInputChannels, int numOutputChannels, const juce::XmlElement* savedState);

protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDevices)
};
