#include "SenderClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/DeadlineWait.h"

namespace
{
// Exact distance from `targetMs` to the beginning of the first frame at or
// after it. Whole milliseconds would put 29.97 frames up to a millisecond early.
double exactDelayMs (std::int64_t targetMs, FrameRate rate, int counter) noexcept
{
    if (rate.dropFrame)
    {
        const std::int64_t x = targetMs * 30;
        const std::int64_t realFrame = x >= 0 ? (x + 1000) / 1001 : -((-x) / 1001); // ceil (ms * 30 / 1001)
        return (double) realFrame * 1001.0 / 30.0 - (double) targetMs;
    }

    if (rate.fps <= 0)
        return 0.0;

    return (double) counter * 1000.0 / rate.fps - (double) targetMs;
}
} // namespace

void SenderClock::setRate (FrameRate rate) noexcept
{
    nominalFps.store (rate.fps);
    dropFrame.store (rate.dropFrame);
    realRate.store (framePeriodRate (rate));
}

void SenderClock::publish (int firstCounter, double firstBeginsAtMs, double periodMs, bool df, bool continuous) noexcept
{
    sequence.fetch_add (1); // odd: a placement is being written
    placedCounter.store (firstCounter);
    placedBeginsAtMs.store (firstBeginsAtMs);
    placedPeriodMs.store (periodMs);
    placedDropFrame.store (df);
    placedContinuous.store (continuous);
    if (! continuous)
        placedGeneration.fetch_add (1);
    sequence.fetch_add (1);
    DeadlineWait::wakeAll (sequence);
}

bool SenderClock::readSnapshot (Snapshot& out) const noexcept
{
    const auto before = sequence.load();
    if ((before & 1u) != 0)
        return false;

    out.firstCounter = placedCounter.load();
    out.firstBeginsAtMs = placedBeginsAtMs.load();
    out.periodMs = placedPeriodMs.load();
    out.dropFrame = placedDropFrame.load();
    out.continuous = placedContinuous.load();
    out.generation = placedGeneration.load();
    out.sequence = before;
    return sequence.load() == before;
}

bool SenderClock::follow (double targetMs, double instantMs, double speed, double nowMs) noexcept
{
    if (! running.load() || ! (speed > 0.5 && speed < 2.0))
        return false;

    const auto rate = getRate();
    const auto nominalPeriod = 1000.0 / framePeriodRate (rate);
    const auto period = nominalPeriod / speed;

    // The followed grid's frame at or after the target, and when it begins.
    const auto clamped = std::clamp (targetMs, (double) (std::numeric_limits<int>::min() / 2), (double) (std::numeric_limits<int>::max() / 2));
    auto counter = frameCounterAtOrAfter ((int) std::floor (clamped), rate).counter;
    auto exactMs = (double) realFrameOf (counter, rate.dropFrame) * nominalPeriod;
    if (exactMs < clamped)
    {
        counter = rate.dropFrame ? skipDroppedLabels (counter + 1) : counter + 1;
        exactMs += nominalPeriod;
    }
    const auto beginsAt = instantMs + (exactMs - clamped) / speed;

    // The same frame on the grid the thread runs on now.
    const auto frames = (double) (realFrameOf (counter, rate.dropFrame) - realFrameOf (placedCounter.load(), placedDropFrame.load()));
    const auto runningBeginsAt = placedBeginsAtMs.load() + frames * placedPeriodMs.load();
    if (placedDropFrame.load() != rate.dropFrame || std::abs (beginsAt - runningBeginsAt) > followBoundFrames * nominalPeriod)
        return false;

    anchorTarget.store ((std::int64_t) std::floor (clamped + (nowMs - instantMs) * speed));
    anchorInstant.store (nowMs);
    publish (counter, beginsAt, period, rate.dropFrame, true);
    return true;
}

SenderClock::Placement SenderClock::locate (std::int64_t targetMs, double nowMs) noexcept
{
    const auto rate = getRate();
    const auto clamped = std::clamp<std::int64_t> (targetMs, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);

    Placement placement;
    placement.start = frameCounterAtOrAfter ((int) clamped, rate);
    placement.delayMs = std::max (0.0, exactDelayMs (clamped, rate, placement.start.counter));

    anchorTarget.store (targetMs);
    anchorInstant.store (nowMs);
    placedDelayMs = placement.delayMs;
    frameCounter.store (placement.start.counter);
    publish (placement.start.counter, nowMs + placement.delayMs, framePeriodMs(), rate.dropFrame);
    return placement;
}

void SenderClock::start (double nowMs) noexcept
{
    if (running.load())
        return;

    // The last placement was made while stopped: its frames begin from now.
    anchorInstant.store (nowMs);
    running.store (true);
    publish (placedCounter.load(), nowMs + placedDelayMs, placedPeriodMs.load(), placedDropFrame.load());
}

void SenderClock::stop (double nowMs) noexcept
{
    if (! running.load())
        return;

    // Placed where it stopped: a later start without a new placement resumes
    // from there instead of from wherever the last placement was made.
    const auto target = targetTimeAt (nowMs);
    running.store (false);
    locate (target, nowMs);
}

void SenderClock::wake() noexcept
{
    // Same placement again under a new sequence number: the sleeper wakes and looks.
    publish (placedCounter.load(), placedBeginsAtMs.load(), placedPeriodMs.load(), placedDropFrame.load(), true);
}

std::int64_t SenderClock::targetTimeAt (double nowMs) const noexcept
{
    const auto target = anchorTarget.load();
    if (! running.load())
        return target;

    return target + (std::int64_t) std::floor (std::max (0.0, nowMs - anchorInstant.load()));
}

SenderClock::Step SenderClock::next (double nowMs) noexcept
{
    Snapshot s;
    if (! readSnapshot (s))
        return { false, counter, false, nowMs, s.sequence }; // a placement is being written: look again

    if (s.sequence != seenSequence)
    {
        seenSequence = s.sequence;
        if (s.continuous && s.generation == seenGeneration)
        {
            // A follow or a wake: the next label stays, its instant moves to
            // the new grid (the same instant for a wake).
            current = s;
            framesSincePlacement = realFrameOf (counter, s.dropFrame) - realFrameOf (s.firstCounter, s.dropFrame);
        }
        else
        {
            current = s;
            seenGeneration = s.generation;
            counter = s.firstCounter;
            framesSincePlacement = 0;
            sentSincePlacement = false;
        }
    }

    const auto beginsAt = [this] (std::int64_t n)
    { return current.firstBeginsAtMs + (double) n * current.periodMs; };

    const bool firstOfPlacement = ! sentSincePlacement;
    if (nowMs < beginsAt (framesSincePlacement))
        return { false, counter, firstOfPlacement, beginsAt (framesSincePlacement), s.sequence };

    // Behind by whole frames (a stalled thread): the missed labels go out now,
    // one per call, unless too many were missed.
    const auto behind = (std::int64_t) std::floor ((nowMs - beginsAt (framesSincePlacement)) / current.periodMs);
    int skipped = 0;
    if (behind > maximumCatchUpFrames)
    {
        const auto skippedFrom = counter;
        for (std::int64_t k = 0; k < behind; ++k)
            counter = current.dropFrame ? skipDroppedLabels (counter + 1) : counter + 1;
        framesSincePlacement += behind;
        skipped = (int) std::min<std::int64_t> (behind, std::numeric_limits<int>::max());

        lastLateWake.store ((std::int64_t) ((std::uint64_t) (std::uint32_t) skippedFrom << 32 | (std::uint32_t) counter));
        lateWakes.fetch_add (1);
    }

    Step step { true, counter, firstOfPlacement, beginsAt (framesSincePlacement), s.sequence, skipped };
    sentSincePlacement = true;
    frameCounter.store (counter);

    counter = current.dropFrame ? skipDroppedLabels (counter + 1) : counter + 1;
    ++framesSincePlacement;
    return step;
}

SenderClock::LateWakes SenderClock::takeLateWakes() noexcept
{
    LateWakes wakes;
    wakes.count = lateWakes.exchange (0);
    const auto last = (std::uint64_t) lastLateWake.load();
    wakes.lastSkippedFrom = (int) (std::uint32_t) (last >> 32);
    wakes.lastResumedAt = (int) (std::uint32_t) last;
    return wakes;
}
