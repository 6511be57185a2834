/*
 * Runs the frame-edge loop. `take` drops labels whose rate is not drop-frame, 24, 25 or 30, turns
 * the rest into real frame indices, and restarts on a new rate or on request. Otherwise it hands
 * the frame to `update`, which moves the predicted edge and period and narrows the bandwidth.
 * `reset` sets `nominalPeriod` before `setBandwidth` reads it, because the gains depend on it.
 */
#include "FrameDll.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The gains are per frame. At a 40 ms period and 4 Hz, w = 2π·4·0.04 ≈ 1.005, so b ≈ 1.42 and c ≈
// 1.01.
void FrameDll::setBandwidth (double hz) noexcept
{
    // Critically damped: b = sqrt(2) w, c = w^2, w = 2 pi B T.
    const auto w = 2.0 * std::numbers::pi * hz * nominalPeriod / 1000.0;
    b = std::numbers::sqrt2 * w;
    c = w * w;
}

void FrameDll::reset (std::int64_t index, double instantMs, double nominalPeriodMs) noexcept
{
    // A non-positive period would zero the gains and make `speed()` divide by zero, so it falls
    // back to 40 ms.
    nominalPeriod = nominalPeriodMs > 0.0 ? nominalPeriodMs : 40.0;
    period = nominalPeriod;
    nextEdge = instantMs + period;
    next = index + 1;
    runFor = 0.0;
    running = true;
    setBandwidth (lockingBandwidthHz);
}

void FrameDll::take (FrameRate labelRate, int labelCount, double beganMs, bool restart) noexcept
{
    if (! (labelRate.dropFrame || labelRate.fps == 24 || labelRate.fps == 25 || labelRate.fps == 30))
        return;

    // Drop-frame labels become real frames here, so a missed frame later advances the grid rather
    // than leaping over dropped labels.
    const auto index = realFrameOf (labelCount, labelRate.dropFrame);
    if (restart || ! running || ! (labelRate == rate))
    {
        rate = labelRate;
        // A drop-frame rate gives 1000 / 29.97 ≈ 33.37 ms.
        reset (index, beganMs, 1000.0 / framePeriodRate (labelRate));
        return;
    }
    update (index, beganMs);
}

void FrameDll::update (std::int64_t index, double instantMs) noexcept
{
    // Suppose `next` is 100. Index 109 restarts the loop, while index 108 moves the edge on by
    // eight periods in the loop below.
    if (! running || index < next || index - next > largestGap)
    {
        reset (index, instantMs, nominalPeriod);
        return;
    }

    // Frames that never came: the grid goes on without them.
    while (next < index)
    {
        nextEdge += period;
        ++next;
    }

    // The error is taken against the edge predicted for this very frame. `b` pulls that edge
    // toward the arrival and `c` corrects the period.
    const auto error = instantMs - nextEdge;
    nextEdge += b * error + period;
    period += c * error;
    period = std::clamp (period, nominalPeriod * (1.0 - largestRateError), nominalPeriod * (1.0 + largestRateError));
    ++next;

    // Narrowing stops once `runFor` reaches 0.15 × 80 = 12 s. At that point 4 / 81 is below 0.05
    // Hz, so the max holds the bandwidth at 0.05 Hz and `runFor` stays put from then on.
    const auto narrowest = lockingBandwidthHz / lockedBandwidthHz;
    if (runFor < narrowingSeconds * narrowest)
    {
        runFor += period / 1000.0;
        setBandwidth (std::max (lockedBandwidthHz, lockingBandwidthHz / (1.0 + runFor / narrowingSeconds)));
    }
}
