#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "core/TimeSource.h"

// Records input channel 0 of the device into memory fixed in advance, so the
// audio thread never allocates. Its outputs stay silent, so that it adds
// nothing to what the code under test plays on the same device. It also
// notes when each block came, so that a test can tell how many samples the
// device really ran per millisecond: a dummy JACK driver on a loaded machine
// loses some.
struct JackRecorder : juce::AudioIODeviceCallback
{
    std::vector<float> samples = std::vector<float> (48000 * 30);
    std::atomic<int> written { 0 };
    std::atomic<bool> recording { false };

    struct Block
    {
        int firstSample = 0;
        double instantMs = 0.0;
    };
    std::vector<Block> blockTimes = std::vector<Block> (1 << 15);
    std::atomic<int> blocks { 0 };

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            if (out[c] != nullptr)
                juce::FloatVectorOperations::clear (out[c], n);

        if (! recording.load() || numIn < 1 || in[0] == nullptr)
            return;

        const auto w = written.load();
        if (const auto b = blocks.load(); b < (int) blockTimes.size())
        {
            blockTimes[(size_t) b] = { w, TimeSource::highResolutionMs() };
            blocks.store (b + 1);
        }
        const auto count = std::min (n, (int) samples.size() - w);
        std::copy (in[0], in[0] + count, samples.begin() + w);
        written.store (w + count);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        if (device != nullptr && device->getCurrentSampleRate() > 0.0)
            nominalPerMs = device->getCurrentSampleRate() / 1000.0;
    }
    void audioDeviceStopped() override {}

    // Stops recording and hands over what was recorded, ready for the next take.
    std::vector<float> take()
    {
        recording = false;
        std::vector<float> result (samples.begin(), samples.begin() + written.load());
        samplesPerMsOfTake = samplesPerMs();
        written = 0;
        blocks = 0;
        return result;
    }

    // The samples the device ran per millisecond of the program's clock over
    // the last take. A block is never early, only late, so each end of the
    // take is judged by its earliest block against the nominal rate.
    double samplesPerMsOfTake = 0.0;

private:
    double nominalPerMs = 48.0;

    double samplesPerMs() const
    {
        const auto count = blocks.load();
        if (count < 8)
            return 0.0;
        const auto earliest = [&] (int from, int to)
        {
            auto best = blockTimes[(size_t) from];
            for (int i = from; i < to; ++i)
                if (blockTimes[(size_t) i].instantMs - blockTimes[(size_t) i].firstSample / nominalPerMs < best.instantMs - best.firstSample / nominalPerMs)
                    best = blockTimes[(size_t) i];
            return best;
        };
        const auto start = earliest (0, count / 4);
        const auto end = earliest (count - count / 4, count);
        return (end.firstSample - start.firstSample) / (end.instantMs - start.instantMs);
    }
};
