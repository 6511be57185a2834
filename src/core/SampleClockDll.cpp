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
    windowOpen = false;
    running = true;
}

void SampleClockDll::update (std::int64_t position, double instantMs) noexcept
{
    if (! running)
    {
        reset (position, instantMs, 1000.0 / nominalMsPerSample);
        return;
    }
    if (position <= anchorPosition)
        return;

    const auto error = instantMs - instantOf ((double) position);
    if (std::abs (error) > largestErrorMs)
    {
        // Not worth waiting out a window for: every frame rendered meanwhile
        // would be placed that far off.
        anchorPosition = position;
        anchorMs = instantMs;
        windowOpen = false;
        return;
    }

    if (! windowOpen)
        windowStart = position;
    if (! windowOpen || error < earliestError)
    {
        earliestPosition = position;
        earliestMs = instantMs;
        earliestError = error;
        windowOpen = true;
    }
    if ((double) (position - windowStart) * msPerSample < windowMs)
        return;

    windowOpen = false;
    if (std::abs (earliestError) > stepMs)
    {
        anchorPosition = earliestPosition;
        anchorMs = earliestMs;
        return;
    }

    // Critically damped, per window: b = sqrt(2) w, c = w^2, w = 2 pi B T;
    // the frequency term is spread over the window's samples, so windows of
    // any length take the same loop.
    const auto samples = (double) (earliestPosition - anchorPosition);
    const auto spanMs = samples * msPerSample;
    const auto w = 2.0 * std::numbers::pi * bandwidthHz * spanMs / 1000.0;
    anchorPosition = earliestPosition;
    anchorMs = earliestMs - earliestError + std::numbers::sqrt2 * w * earliestError;
    msPerSample += w * w * earliestError / samples;
    msPerSample = std::clamp (msPerSample, nominalMsPerSample * (1.0 - largestRateError), nominalMsPerSample * (1.0 + largestRateError));

    if (bandwidthHz > lockedBandwidthHz)
    {
        runFor += spanMs / 1000.0;
        bandwidthHz = std::max (lockedBandwidthHz, lockingBandwidthHz / (1.0 + runFor / narrowingSeconds));
    }
}
