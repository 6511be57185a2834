/*
 * Keeps an output's frame clock on an absolute deadline. The message thread sets the rate and
 * locates; the sender thread starts the clock, then for each frame calls beginFrame, sleeps until
 * the deadline and calls endFrame, advancing the target in real time.
 */
#include "SenderClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

void SenderClock::setRate (FrameRate rate) noexcept
{
    nominalFps.store (rate.fps);
    dropFrame.store (rate.dropFrame);
    realRate.store (framePeriodRate (rate));
}

FrameStart SenderClock::locate (std::int64_t targetMs) noexcept
{
    targetTime.store (targetMs);

    // Holds the target within half the int range before the cast to int.
    const auto clamped = (int) std::clamp<std::int64_t> (targetMs, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
    const auto start = frameCounterAtOrAfter (clamped, getRate());

    frameCounter.store (start.counter);
    // The gap from the target to the next frame boundary: a target of 1000 with a frame starting
    // at 1042 gives 42. A boundary before the target gives 0.
    relocationDelay.store ((int) std::max<std::int64_t> (0, start.startMs - targetMs));
    return start;
}

void SenderClock::start (double nowMs) noexcept
{
    deadline.store (nowMs);
    lastAdvance.store (nowMs);
}

void SenderClock::beginFrame() noexcept
{
    // The exchange spends the delay once, so only the first frame after a locate is lengthened.
    const auto delay = relocationDelay.exchange (0);
    deadline.store (deadline.load() + delay + framePeriodMs());

    if (dropFrame.load())
        frameCounter.store (skipDroppedLabels (frameCounter.load()));
}

void SenderClock::advanceTarget (double nowMs) noexcept
{
    const auto last = lastAdvance.load();
    const auto elapsed = nowMs - last;

    // Whole milliseconds move the target; the remainder stays for the next advance.
    const auto whole = std::floor (elapsed);
    // With 2.7 ms elapsed, the target gains 2 and lastAdvance moves by 2, carrying 0.7 forward.
    targetTime.fetch_add ((std::int64_t) whole);
    lastAdvance.store (last + whole);
}

int SenderClock::sleepUntilDeadlineMs (double nowMs) const noexcept
{
    // The cast truncates, so 3.9 ms remaining gives 3.
    const auto remaining = (int) (deadline.load() - nowMs);
    return remaining > 0 ? remaining : 0;
}
