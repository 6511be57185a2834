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

void SenderClock::publish (int firstCounter, double firstBeginsAtMs, double periodMs, bool df, bool continuous, bool wakeSender) noexcept
{
    schedule.publish (firstCounter, firstBeginsAtMs, periodMs, df, continuous);
    if (wakeSender)
    {
        ++wakes;
        DeadlineWait::wakeAll (schedule.sequenceWord());
    }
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
    const auto placed = schedule.lastPlaced();
    const auto runningBeginsAt = placed.beginsAtMs (placed.indexOf (counter));
    if (placed.dropFrame != rate.dropFrame || std::abs (beginsAt - runningBeginsAt) > followBoundFrames * nominalPeriod)
        return false;

    anchorTarget.store ((std::int64_t) std::floor (clamped + (nowMs - instantMs) * speed));
    anchorInstant.store (nowMs);
    publish (counter, beginsAt, period, rate.dropFrame, true, beginsAt < runningBeginsAt - followWakeToleranceMs);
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
    publish (placement.start.counter, nowMs + placement.delayMs, framePeriodMs(), rate.dropFrame);
    frameCounter.place (schedule.sequenceWord().load(), placement.start.counter);
    return placement;
}

void SenderClock::start (double nowMs) noexcept
{
    if (running.load())
        return;

    // The last placement was made while stopped: its frames begin from now.
    anchorInstant.store (nowMs);
    running.store (true);
    const auto placed = schedule.lastPlaced();
    publish (placed.firstCounter, nowMs + placedDelayMs, placed.periodMs, placed.dropFrame);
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
    const auto placed = schedule.lastPlaced();
    publish (placed.firstCounter, placed.firstBeginsAtMs, placed.periodMs, placed.dropFrame, true);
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
    // A placement being written is taken on the next call; until then the
    // thread runs on the one it has.
    if (cursor.refresh (schedule) == FrameSchedule::Cursor::Refresh::placed)
        sentSincePlacement = false;
    if (! cursor.hasPlacement())
        return { false, 0, false, nowMs, schedule.sequenceWord().load() }; // the first placement is still being written

    const bool firstOfPlacement = ! sentSincePlacement;
    if (nowMs < cursor.beginsAtMs())
        return { false, cursor.counter(), firstOfPlacement, cursor.beginsAtMs(), cursor.sequence() };

    // Behind by whole frames (a stalled thread): the missed labels go out now,
    // one per call, unless too many were missed.
    const auto behind = (std::int64_t) std::floor ((nowMs - cursor.beginsAtMs()) / cursor.periodMs());
    int skipped = 0;
    if (behind > maximumCatchUpFrames)
    {
        const auto skippedFrom = cursor.counter();
        cursor.advance (behind);
        skipped = (int) std::min<std::int64_t> (behind, std::numeric_limits<int>::max());

        lateWakes.note (skippedFrom, cursor.counter());
    }

    Step step { true, cursor.counter(), firstOfPlacement, cursor.beginsAtMs(), cursor.sequence(), skipped };
    sentSincePlacement = true;
    frameCounter.sent (step.sequence, step.counter);
    cursor.advance();
    return step;
}

void SenderClock::ShownCounter::sent (std::uint32_t sequence, int counter) noexcept
{
    auto shown = word.load();
    // Sequence numbers wrap: "older" is a negative distance.
    while ((std::int32_t) (sequence - (std::uint32_t) (shown >> 32)) >= 0)
        if (word.compare_exchange_weak (shown, pack (sequence, counter)))
            return;
}
