#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

// Records input channel 0 of the device into memory fixed in advance, so the
// audio thread never allocates. Its outputs stay silent, so that it adds
// nothing to what the code under test plays on the same device.
struct JackRecorder : juce::AudioIODeviceCallback
{
    std::vector<float> samples = std::vector<float> (48000 * 30);
    std::atomic<int> written { 0 };
    std::atomic<bool> recording { false };

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::clear (out[c], n);

        if (! recording.load() || numIn < 1 || in[0] == nullptr)
            return;

        const auto w = written.load();
        const auto count = std::min (n, (int) samples.size() - w);
        std::copy (in[0], in[0] + count, samples.begin() + w);
        written.store (w + count);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Stops recording and hands over what was recorded, ready for the next take.
    std::vector<float> take()
    {
        recording = false;
        std::vector<float> result (samples.begin(), samples.begin() + written.load());
        written = 0;
        return result;
    }
};
