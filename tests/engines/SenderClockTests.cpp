#include <gtest/gtest.h>

#include <cmath>

#include "engines/SenderClock.h"

namespace
{
struct Sent
{
    int counter;
    double at;
};

// Runs the sender thread's loop against simulated time: the thread sleeps to
// each frame's beginning and wakes `lateness` ms after it, or at once when the
// message thread places the clock again (which only happens between calls).
struct SimulatedSender
{
    SenderClock clock;
    double now = 1000.0;
    std::vector<Sent> frames;

    // Runs until `until` and stops there, in the middle of whatever sleep is under way.
    void runUntil (double until, double lateness = 0.0)
    {
        for (;;)
        {
            const auto step = clock.next (now);
            if (step.due)
            {
                frames.push_back ({ step.counter, now });
                continue;
            }
            if (step.beginsAtMs + lateness > until)
            {
                now = until;
                return;
            }
            now = step.beginsAtMs + lateness;
        }
    }

    std::vector<Sent> framesFrom (size_t index) const { return { frames.begin() + (long) index, frames.end() }; }
};

double periodOf (FrameRate rate)
{
    return 1000.0 / framePeriodRate (rate);
}
} // namespace

TEST (SenderClock, NoDriftOverTenMinutes)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        double lateness;
    };
    const Case cases[] = {
        { "2997punctual", fps2997, 0.0 },
        { "2997late", fps2997, 0.7 },
        { "25late", fps25, 0.9 },
        { "24", fps24, 0.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (c.rate);
        s.clock.locate (0, s.now);
        s.clock.start (s.now);

        s.runUntil (1000.0 + 600'000.0 - 1.0, c.lateness);

        const auto period = periodOf (c.rate);
        const auto framesInTenMinutes = (size_t) std::ceil ((600'000.0 - 1.0) / period);
        ASSERT_EQ (s.frames.size(), framesInTenMinutes);

        // Every frame after the first (due at once) leaves exactly `lateness`
        // after its ideal instant: no error accumulates.
        for (size_t n = 1; n < s.frames.size(); n += 97)
            EXPECT_NEAR (s.frames[n].at, 1000.0 + (double) n * period + c.lateness, 1e-6) << "frame " << n;

        // Ten minutes of drop-frame labels end exactly at 00:10:00.00.
        const auto next = s.clock.next (s.now);
        EXPECT_EQ (next.counter, c.rate.dropFrame ? 18000 : (int) framesInTenMinutes);
    }
}

TEST (SenderClock, DropFrameCounterSkipsLabels)
{
    struct Case
    {
        const char* name;
        Timecode from;
        std::vector<int> counters;
    };
    const Case cases[] = {
        { "minuteOneSkips", { 0, 0, 59, 28 }, { 1798, 1799, 1802, 1803 } },
        { "minuteTenKeeps", { 0, 9, 59, 28 }, { 17998, 17999, 18000, 18001 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (fps2997);
        s.clock.locate (millisecondsOf (c.from, fps2997), s.now);
        s.clock.start (s.now);
        s.runUntil (s.now + 3.5 * periodOf (fps2997));

        std::vector<int> counters;
        for (auto& f : s.frames)
            counters.push_back (f.counter);
        EXPECT_EQ (counters, c.counters);
    }
}

TEST (SenderClock, JumpWhileAsleepSendsThePlacedFrameWhenItBegins)
{
    // The thread is asleep inside a frame when the message thread relocates:
    // the first frame on the wire must be the one `locate` chose, at the
    // instant it begins, never the one after it and never a frame early.
    struct Case
    {
        const char* name;
        FrameRate rate;
        double intoFrame; // how far into the current frame the jump arrives, as a fraction
        std::int64_t target;
        int counter;
        double delay;
    };
    const Case cases[] = {
        { "onBoundary25", fps25, 0.5, 1000, 25, 0.0 },
        { "justAfter25", fps25, 0.5, 1001, 26, 39.0 },
        { "frameStart25", fps25, 0.0, 9'000'000, 225'000, 0.0 },
        { "frameEnd25", fps25, 0.99, 3'600'010, 90'001, 30.0 },
        { "midFrame30", fps30, 0.5, 50, 2, 1000.0 / 15.0 - 50.0 },
        { "dropFrameMinute", fps2997, 0.3, 60'060, 1802, 60'060.0 - 60'060.0 },
        { "dropFrameFraction", fps2997, 0.7, 34, 2, 2 * 1001.0 / 30.0 - 34.0 },
        { "negativeTarget", fps25, 0.5, -100, -2, 20.0 },
    };

    // A failover places the clock and then starts it again (a higher routing
    // activating a running sender): the same frames must follow.
    for (const bool failover : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (failover ? "failover" : "jump");
            SimulatedSender s;
            s.clock.setRate (c.rate);
            s.clock.locate (3'600'000, s.now);
            s.clock.start (s.now);

            const auto period = periodOf (c.rate);
            s.runUntil (s.now + 5 * period + c.intoFrame * period);
            const auto sentBefore = s.frames.size();

            const auto jumpAt = s.now;
            const auto placement = s.clock.locate (c.target, jumpAt);
            if (failover)
                s.clock.start (jumpAt);
            EXPECT_EQ (placement.start.counter, c.counter);
            EXPECT_NEAR (placement.delayMs, c.delay, 1e-9);

            s.runUntil (jumpAt + 3 * period);
            const auto after = s.framesFrom (sentBefore);
            ASSERT_GE (after.size(), 3u);
            EXPECT_EQ (after[0].counter, c.counter);
            EXPECT_NEAR (after[0].at, jumpAt + c.delay, 1e-9);
            // The schedule runs on from the placed frame, not from the old phase.
            EXPECT_NEAR (after[1].at, jumpAt + c.delay + period, 1e-9);
            EXPECT_EQ (after[1].counter, c.rate.dropFrame ? skipDroppedLabels (c.counter + 1) : c.counter + 1);
        }
}

TEST (SenderClock, StartingAgainWhileRunningKeepsTheSchedule)
{
    // A higher-priority routing taking over calls start on a running clock:
    // the phase must stay where the last placement put it.
    SimulatedSender s;
    s.clock.setRate (fps25);
    s.clock.locate (0, s.now);
    s.clock.start (s.now);
    s.runUntil (s.now + 2.5 * 40.0);
    const auto sentBefore = s.frames.size();

    s.clock.start (s.now);
    s.runUntil (s.now + 2 * 40.0);

    const auto after = s.framesFrom (sentBefore);
    ASSERT_EQ (after.size(), 2u);
    EXPECT_EQ (after[0].counter, 3);
    EXPECT_NEAR (after[0].at, 1000.0 + 3 * 40.0, 1e-9);
}

TEST (SenderClock, PlacedWhileStoppedBeginsFromTheStart)
{
    SimulatedSender s;
    s.clock.setRate (fps25);
    s.clock.locate (1010, 1000.0); // next frame 26 begins 30 ms after the target
    EXPECT_EQ (s.clock.targetTimeAt (5000.0), 1010) << "a stopped clock does not run";

    s.now = 2000.0;
    s.clock.start (s.now);
    s.runUntil (2100.0);
    ASSERT_FALSE (s.frames.empty());
    EXPECT_EQ (s.frames[0].counter, 26);
    EXPECT_NEAR (s.frames[0].at, 2030.0, 1e-9);
    EXPECT_EQ (s.clock.targetTimeAt (2100.0), 1110);

    s.clock.stop (2100.5);
    EXPECT_EQ (s.clock.targetTimeAt (9000.0), 1110) << "stopping freezes the target";

    // Started again without a new placement, it resumes where it stopped.
    s.frames.clear();
    s.now = 9000.0;
    s.clock.start (s.now);
    s.runUntil (9100.0);
    ASSERT_FALSE (s.frames.empty());
    EXPECT_EQ (s.frames[0].counter, 28) << "1110 ms: the next frame is 28 at 1120 ms";
    EXPECT_NEAR (s.frames[0].at, 9010.0, 1e-9);
}

TEST (SenderClock, LateWakeSendsTheMissedLabelsInOrderOrResumesAtTheFrameDueNow)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        int startMs;     // placed here at 1000 ms, sends its first frame at once
        double wakeAtMs; // the thread's next wake after that first frame
        std::vector<int> burst;
        int skipped;
    };

    const Case cases[] = {
        { "one frame late: both labels", fps25, 0, 1081.0, { 1, 2 }, 0 },
        { "five frames late: all six", fps25, 0, 1241.0, { 1, 2, 3, 4, 5, 6 }, 0 },
        { "six frames late: resumes at the frame due now", fps25, 0, 1281.0, { 7 }, 6 },
        { "drop-frame minute: the catch-up skips the dropped labels", fps2997, 59'960, 1140.0, { 1799, 1802, 1803 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (c.rate);
        s.clock.locate (c.startMs, s.now);
        s.clock.start (s.now);
        auto first = s.clock.next (s.now);
        if (! first.due)
            first = s.clock.next (first.beginsAtMs);
        ASSERT_TRUE (first.due);

        std::vector<int> burst;
        int skipped = 0;
        for (auto step = s.clock.next (c.wakeAtMs); step.due; step = s.clock.next (c.wakeAtMs))
        {
            burst.push_back (step.counter);
            skipped += step.skippedLabels;
        }
        EXPECT_EQ (burst, c.burst);
        EXPECT_EQ (skipped, c.skipped);

        const auto wakes = s.clock.takeLateWakes();
        EXPECT_EQ (wakes.count, c.skipped > 0 ? 1 : 0);
        if (c.skipped > 0)
        {
            EXPECT_EQ (wakes.from, first.counter + 1);
            EXPECT_EQ (wakes.to, c.burst.back());
        }
        EXPECT_EQ (s.clock.takeLateWakes().count, 0) << "taken once";

        // The grid is where it was: the next label comes on its own edge.
        const auto after = s.clock.next (c.wakeAtMs);
        EXPECT_FALSE (after.due);
        EXPECT_GT (after.beginsAtMs, c.wakeAtMs);
        EXPECT_LE (after.beginsAtMs, c.wakeAtMs + periodOf (c.rate));
    }
}

TEST (SenderClock, WakeWithoutPlacementKeepsCounting)
{
    SimulatedSender s;
    s.clock.setRate (fps25);
    s.clock.locate (0, s.now);
    s.clock.start (s.now);
    s.runUntil (s.now + 90.0);
    ASSERT_EQ (s.frames.size(), 3u);

    const auto before = s.clock.sequenceWord().load();
    s.clock.wake();
    EXPECT_NE (s.clock.sequenceWord().load(), before) << "a sleeper sees the word change";

    s.runUntil (s.now + 40.0);
    ASSERT_EQ (s.frames.size(), 4u);
    EXPECT_EQ (s.frames.back().counter, 3);
    EXPECT_NEAR (s.frames.back().at, 1120.0, 1e-9);
}

TEST (SenderClock, TargetTimeRunsWithoutLosingFractions)
{
    SenderClock clock;
    clock.setRate (fps2997);
    clock.locate (5000, 100.0);
    clock.start (100.0);

    double now = 100.0;
    for (int i = 0; i < 30'000; ++i)
        now += 1000.0 / 29.97;

    EXPECT_EQ (clock.targetTimeAt (now), 5000 + (std::int64_t) std::floor (now - 100.0));
}

// An input running off its nominal rate, followed once per input frame: the
// output's labels stay consecutive for ten minutes and each begins when the
// input's time reaches it, whatever the output's own rate.
TEST (SenderClock, FollowsAnInputsSpeedAndPhaseWithoutLosingALabel)
{
    struct Case
    {
        const char* name;
        FrameRate inputRate, outputRate;
        double speed;
        double offsetMs;
    };

    const Case cases[] = {
        { "25 to 25, 0.25 % fast", fps25, fps25, 1.0025, 0.0 },
        { "25 to 25, 0.25 % slow", fps25, fps25, 0.9975, 0.0 },
        { "25 to 29.97 DF, 0.1 % fast, offset", fps25, fps2997, 1.001, 3'600'000.0 },
        { "29.97 DF to 24, 50 ppm slow", fps2997, fps24, 0.99995, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (c.outputRate);
        const auto inputPeriod = periodOf (c.inputRate) / c.speed;
        const auto inputNominal = periodOf (c.inputRate);
        const double startInputMs = 600'000.0;
        const auto inputTimeAt = [&] (double instant)
        { return startInputMs + (instant - 1000.0) * c.speed; };

        // Placed at the lock as a jump places it, then followed each input frame.
        s.clock.locate ((std::int64_t) (startInputMs + c.offsetMs), s.now);
        s.clock.start (s.now);
        const int inputFrames = (int) (10 * 60 * 1000 / inputNominal);
        int refused = 0;
        for (int n = 1; n < inputFrames; ++n)
        {
            const auto edge = 1000.0 + n * inputPeriod;
            s.runUntil (edge);
            refused += s.clock.follow (inputTimeAt (edge) + c.offsetMs, edge, c.speed, edge) ? 0 : 1;
        }
        EXPECT_EQ (refused, 0);

        ASSERT_GT (s.frames.size(), 100u);
        int notConsecutive = 0;
        double worstMs = 0.0;
        for (size_t i = 1; i < s.frames.size(); ++i)
        {
            const auto& f = s.frames[i];
            const auto expected = c.outputRate.dropFrame ? skipDroppedLabels (s.frames[i - 1].counter + 1) : s.frames[i - 1].counter + 1;
            notConsecutive += f.counter != expected;
            // When the input's time (plus offset) reaches this label.
            const auto labelMs = (c.outputRate.dropFrame ? realFramesOfCount (f.counter) : f.counter) * periodOf (c.outputRate);
            const auto ideal = 1000.0 + (labelMs - c.offsetMs - startInputMs) / c.speed;
            if (i > 1)
                worstMs = std::max (worstMs, std::abs (f.at - ideal));
        }
        EXPECT_EQ (notConsecutive, 0);
        EXPECT_LT (worstMs, 0.01);
    }
}

TEST (SenderClock, AFollowFarFromTheRunningGridIsRefused)
{
    SimulatedSender s;
    s.clock.setRate (fps25);
    EXPECT_FALSE (s.clock.follow (0.0, s.now, 1.0, s.now)) << "a stopped clock follows nothing";
    s.clock.locate (0, s.now);
    s.clock.start (s.now);
    s.runUntil (s.now + 100.0);

    EXPECT_FALSE (s.clock.follow (100.0 + 90.0, 1100.0, 1.0, 1100.0)) << "more than two frames is a jump";
    EXPECT_TRUE (s.clock.follow (100.0 + 60.0, 1100.0, 1.0, 1100.0)) << "a frame and a half: still the same run";
    EXPECT_FALSE (s.clock.follow (100.0 - 30.0, 1100.0, 1.0, 1100.0)) << "measured from the grid it runs on now";
    EXPECT_FALSE (s.clock.follow (100.0, 1100.0, 3.0, 1100.0)) << "no clock runs at three times its rate";
}

// The sender thread sleeps to the next frame; a follow wakes it only when that
// frame now begins earlier than it sleeps to. Later, it finds the frame where
// it lies when it wakes.
TEST (SenderClock, AFollowWakesTheSenderOnlyWhenItBringsTheNextFrameForward)
{
    struct Case
    {
        const char* name;
        double targetAt1100Ms; // the input's time plus offset, on a grid whose frame 120 begins at 1120 now
        bool wakes;
    };
    const Case cases[] = {
        { "the same grid", 100.0, false },
        { "half a millisecond later", 99.5, false },
        { "half a millisecond earlier", 100.5, true },
        { "earlier by less than the tolerance", 100.02, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (fps25);
        s.clock.locate (0, s.now);
        s.clock.start (s.now);
        EXPECT_EQ (s.clock.getWakes(), 2) << "a placement always wakes";
        s.runUntil (1100.0);

        ASSERT_TRUE (s.clock.follow (c.targetAt1100Ms, 1100.0, 1.0, 1100.0));
        EXPECT_EQ (s.clock.getWakes() > 2, c.wakes);

        // Woken or not, the next frame goes out where the followed grid puts it.
        s.runUntil (1125.0);
        EXPECT_NEAR (s.frames.back().at, 1100.0 + 120.0 - c.targetAt1100Ms, 1e-9);
    }
}
