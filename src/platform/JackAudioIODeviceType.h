#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The program's JACK device type, in place of the framework's: its client is
// named "Mirevo", it closes a client whose server died so that a restarted
// server can be reached again, and libjack stays quiet on standard error.
// Devices are the other clients that have audio ports (usually "system").
class JackAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    JackAudioIODeviceType();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Why the last scan found no server (with libjack's own words), or empty.
    const juce::String& getScanProblem() const noexcept { return scanProblem; }

private:
    juce::StringArray inputNames, outputNames;
    juce::String scanProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODeviceType)
};
