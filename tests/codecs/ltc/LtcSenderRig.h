#pragma once

#include <random>
#include <vector>

#include "codecs/ltc/LtcSender.h"
#include "core/TimeSource.h"
#include "support/FakeAudioDevice.h"

// An LtcSender on a fake device whose output blocks the test pulls itself,
// rendering the rig's own frame schedule. Each block moves the test's clock
// on by the block's length at `clockSpeed` (1.0005: the program's clock runs
// 0.05 % faster than the device's sample clock).
class LtcSenderRig
{
public:
    LtcSenderRig (TimeSource::TestClock& clockToMove, double sampleRate, FrameRate rate, juce::StringArray outputNames = { "Out 1", "Out 2" })
        : device ("Fake Out", sampleRate, {}, std::move (outputNames))
        , clock (clockToMove)
        , rate (rate)
    {
        sender.setSchedule (&schedule);
        sender.audioDeviceAboutToStart (&device);
        sender.fps = rate.fps;
    }

    // What the sender module does to start or relocate: the frame `counter`
    // begins `dueInMs` from now, the next ones every `periodMs` (nominal when 0).
    void start (int counter, double dueInMs = 0.0, double periodMs = 0.0)
    {
        schedule.publish (counter, TimeSource::highResolutionMs() + dueInMs, periodMs > 0.0 ? periodMs : 1000.0 / framePeriodRate (rate), rate.dropFrame, false);
        sender.running = true;
    }

    // A follow: the grid moves, the next label stays.
    void follow (int counter, double beginsAtMs, double periodMs)
    {
        schedule.publish (counter, beginsAtMs, periodMs, rate.dropFrame, true);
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
            // The callback for the next block comes up to `jitterMs` late, never
            // early: its thread waits for the scheduler.
            const auto jitter = jitterMs * (double) (noise() % 1001) / 1000.0;
            clock.advance (n * 1000.0 / device.getCurrentSampleRate() * clockSpeed + jitter - lastJitter);
            lastJitter = jitter;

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
    TimeSource::TestClock& clock;
    const FrameRate rate;
    FrameSchedule schedule;
    LtcSender sender;
    bool othersSilent = true;
    double clockSpeed = 1.0;
    double jitterMs = 0.0;

private:
    std::minstd_rand noise { 7 };
    double lastJitter = 0.0;
};
