#pragma once

#include <cstdint>

// A second-order delay-locked loop over the instants at which an audio
// device asks for its blocks: it learns how fast the device's sample clock
// runs against the program's clock and takes the callbacks' scheduling
// jitter out, so that a sample position can be turned into the instant it is
// played and back. This is what keeps an LTC output on the same edges as the
// network outputs of its sender when the sound card runs off the system clock.
// Pure arithmetic, no clock of its own.
//
// A callback is never early, only late: the thread that runs it waits for
// the scheduler, and on a loaded machine a block can come many milliseconds
// after its time, with the next ones catching up at once. So the loop is fed
// once per window of blocks with the earliest of them against its
// prediction; a late block among on-time ones moves nothing, and the device's
// real rate is learnt from the edge its callbacks cannot go below.
class SampleClockDll
{
public:
    // Wide at first so that a device's real rate is learnt within a second or
    // two, then narrowing down to a bandwidth at which a millisecond of
    // callback jitter barely moves the mapping.
    static constexpr double lockingBandwidthHz = 1.0;
    static constexpr double lockedBandwidthHz = 0.02;
    static constexpr double narrowingSeconds = 1.0;
    // Long enough to hold a few blocks of any usual size, short enough that
    // the loop still runs many times a second.
    static constexpr double windowMs = 80.0;
    // Even the earliest block of a window this far off the prediction: the
    // device lost or skipped samples (an xrun, a driver that slipped), or the
    // loop started on a late callback. That is a step of the sample clock,
    // not a change of its rate: the mapping moves by it and the rate stays.
    static constexpr double stepMs = 2.0;
    // No sound card runs further off than this; beyond it the callbacks are
    // not paced by a sample clock at all.
    static constexpr double largestRateError = 0.01;
    // A callback this far off the prediction is a stall: the mapping moves
    // onto it at once, the rate stays.
    static constexpr double largestErrorMs = 50.0;

    // Starts again: sample `position` was handed over at `instantMs`.
    void reset (std::int64_t position, double instantMs, double nominalSampleRate) noexcept;

    // The block starting at sample `position` was asked for at `instantMs`.
    void update (std::int64_t position, double instantMs) noexcept;

    bool isRunning() const noexcept { return running; }

    // The filtered instant sample `position` is handed over, and the sample
    // position handed over at `instantMs` (fractional).
    double instantOf (double position) const noexcept { return anchorMs + (position - (double) anchorPosition) * msPerSample; }
    double positionAt (double instantMs) const noexcept { return (double) anchorPosition + (instantMs - anchorMs) / msPerSample; }

    // Samples per second of the program's clock.
    double sampleRate() const noexcept { return 1000.0 / msPerSample; }

private:
    bool running = false;
    double nominalMsPerSample = 1000.0 / 48000.0;
    double msPerSample = 1000.0 / 48000.0;
    std::int64_t anchorPosition = 0;
    double anchorMs = 0.0;
    double runFor = 0.0; // seconds since the last reset
    double bandwidthHz = lockingBandwidthHz;
    // The window being gathered: the earliest block in it against the prediction.
    std::int64_t windowStart = 0;
    std::int64_t earliestPosition = 0;
    double earliestMs = 0.0;
    double earliestError = 0.0;
    bool windowOpen = false;
};
