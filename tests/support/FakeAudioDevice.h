/*
 * Provides a JUCE audio device with a fixed sample rate, a fixed 256-sample buffer and named
 * channels, whose open, close, start and stop only flip flags and never run a callback.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// An audio device that never runs: tests hand it to a callback's
// audioDeviceAboutToStart for its rate and channels, then call the callback
// themselves with buffers they own. All channels are active unless told otherwise.
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // Channel names default to two inputs and two outputs, and the device's type name is always
    // Fake.
    FakeAudioDevice (const juce::String& deviceName,
                     double sampleRateToUse,
                     juce::StringArray inputNames = { "In 1", "In 2" },
                     juce::StringArray outputNames = { "Out 1", "Out 2" })
        : juce::AudioIODevice (deviceName, "Fake")
        , sampleRate (sampleRateToUse)
        , inputs (std::move (inputNames))
        , outputs (std::move (outputNames))
    {
        // Sets one active bit per named channel, e.g. two names set bits 0 and 1.
        activeInputs.setRange (0, inputs.size(), true);
        activeOutputs.setRange (0, outputs.size(), true);
    }

    // Replaces the active set outright, so a test can present a device with some named channels
    // switched off.
    void setActiveInputs (const juce::BigInteger& channels) { activeInputs = channels; }
    void setActiveOutputs (const juce::BigInteger& channels) { activeOutputs = channels; }

    juce::StringArray getOutputChannelNames() override { return outputs; }
    juce::StringArray getInputChannelNames() override { return inputs; }
    // Only the rate given at construction is offered, so a manager cannot pick another.
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    // The requested channels, rate and buffer size are ignored: the active sets and rate stay as
    // configured.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback passed in is not kept; the test calls it itself.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    juce::StringArray inputs, outputs;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false, playing = false;
};
