#pragma once

#include "support/FakeAudioDevice.h"

// A device type that lists fixed input and output device names and creates
// FakeAudioDevices, so that an AudioDeviceManager can have a current device
// without any audio hardware or server.
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    FakeAudioDeviceType (juce::StringArray inputDeviceNames, juce::StringArray outputDeviceNames)
        : juce::AudioIODeviceType ("Fake")
        , inputNames (std::move (inputDeviceNames))
        , outputNames (std::move (outputDeviceNames))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? inputNames : outputNames; }
    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // The framework's selector asks with no device open, as real types allow.
        return device != nullptr ? getDeviceNames (asInput).indexOf (device->getName()) : -1;
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override
    {
        return new FakeAudioDevice (inputDeviceName.isNotEmpty() ? inputDeviceName : outputDeviceName, 48000.0);
    }

private:
    juce::StringArray inputNames, outputNames;
};
