#include "SampleClockDll.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void SampleClockDll::reset (std::int64_t position, double instantMs, double nominalSampleRate) noexcept
{
    nominalMsPerSample = 1000.0 / (nominalSampleRate > 0.0 ? nominalSampleRate : 48000.0);
    msPerSample = nominalMsPerSample;
    anchorPosition = position;
    anchorMs = instantMs;
    runFor = 0.0;
    bandwidthHz = lockingBandwidthHz;
    running = true;
}

void SampleClockDll::update (std::int64_t position, double instantMs) noexcept
{
    const auto samples = (double) (position - anchorPosition);
    if (! running || samples <= 0.0)
    {
        if (! running)
            reset (position, instantMs, 1000.0 / nominalMsPerSample);
        return;
    }

    const auto predicted = instantOf ((double) position);
    const auto error = instantMs - predicted;
    if (std::abs (error) > largestErrorMs)
    {
        reset (position, instantMs, 1000.0 / nominalMsPerSample);
        return;
    }

    // Critically damped, per block: b = sqrt(2) w, c = w^2, w = 2 pi B T;
    // the frequency term is spread over the block's samples, so blocks of
    // any size take the same loop.
    const auto blockMs = samples * msPerSample;
    const auto w = 2.0 * std::numbers::pi * bandwidthHz * blockMs / 1000.0;
    anchorPosition = position;
    anchorMs = predicted + std::numbers::sqrt2 * w * error;
    msPerSample += w * w * error / samples;
    msPerSample = std::clamp (msPerSample, nominalMsPerSample * (1.0 - largestRateError), nominalMsPerSample * (1.0 + largestRateError));

    if (bandwidthHz > lockedBandwidthHz)
    {
        runFor += blockMs / 1000.0;
        bandwidthHz = std::max (lockedBandwidthHz, lockingBandwidthHz / (1.0 + runFor / narrowingSeconds));
    }
}
