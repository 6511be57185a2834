#pragma once

#include <cstdint>

// A second-order delay-locked loop over the instants at which an audio
// device asks for its blocks: it learns how fast the device's sample clock
// runs against the program's clock and takes the callbacks' scheduling
// jitter out, so that a sample position can be turned into the instant it is
// played and back. This is what keeps an LTC output on the same edges as the
// network outputs of its sender when the sound card runs off the system clock.
// Pure arithmetic, no clock of its own.
class SampleClockDll
{
public:
    // Wide at first so that a device's real rate is learnt within a second or
    // two, then narrowing down to a bandwidth at which a millisecond of
    // callback jitter barely moves the mapping.
    static constexpr double lockingBandwidthHz = 2.0;
    static constexpr double lockedBandwidthHz = 0.02;
    static constexpr double narrowingSeconds = 0.5;
    // No sound card runs further off than this; beyond it the callbacks are
    // not paced by a sample clock at all.
    static constexpr double largestRateError = 0.01;
    // A callback this far off the prediction is an overrun, a stall or a
    // restarted device: the loop starts again from it.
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
};
