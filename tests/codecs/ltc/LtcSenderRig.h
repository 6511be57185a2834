#pragma once

#include <vector>

#include "codecs/ltc/LtcSender.h"
#include "core/TimeSource.h"
#include "support/FakeAudioDevice.h"

// An LtcSender on a fake device whose output blocks the test pulls itself.
// The wall clock is whatever the test's TimeSource::TestClock says.
class LtcSenderRig
{
public:
    LtcSenderRig (double sampleRate, FrameRate rate, juce::StringArray outputNames = { "Out 1", "Out 2" })
        : device ("Fake Out", sampleRate, {}, std::move (outputNames))
    {
        sender.audioDeviceAboutToStart (&device);
        sender.fps = rate.fps;
        sender.dropFrame = rate.dropFrame;
    }

    // What the sender module does to start or relocate: the frame `counter` is due `dueInMs` from now.
    void start (int counter, std::int64_t dueInMs = 0)
    {
        sender.startTimeMs = TimeSource::wallClockMs() + dueInMs;
        sender.frameCounter = counter;
        sender.resync = true;
        sender.running = true;
    }

    // Renders `numSamples` in blocks and returns the selected output channel.
    // Every block starts with garbage in all outputs; channels other than the
    // selected one must come back silent, or `othersSilent` turns false.
    std::vector<float> render (int numSamples, int blockSize = 512)
    {
        const int channels = device.getOutputChannelNames().size();
        std::vector<std::vector<float>> buffers ((size_t) channels, std::vector<float> ((size_t) blockSize));
        std::vector<float*> pointers;

        for (auto& b : buffers)
            pointers.push_back (b.data());

        std::vector<float> result;
        result.reserve ((size_t) numSamples);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);

            for (auto& b : buffers)
                std::fill (b.begin(), b.end(), 0.75f);

            sender.audioDeviceIOCallbackWithContext (nullptr, 0, pointers.data(), channels, n, {});

            const int selected = sender.outputChannel.load();

            for (int c = 0; c < channels; ++c)
            {
                const auto& b = buffers[(size_t) c];

                if (c == selected)
                    result.insert (result.end(), b.begin(), b.begin() + n);
                else if (std::any_of (b.begin(), b.begin() + n, [] (float s)
                                      { return s != 0.0f; }))
                    othersSilent = false;
            }

            if (! juce::isPositiveAndBelow (selected, channels))
                result.insert (result.end(), (size_t) n, 0.0f);
        }

        return result;
    }

    FakeAudioDevice device;
    LtcSender sender;
    bool othersSilent = true;
};
