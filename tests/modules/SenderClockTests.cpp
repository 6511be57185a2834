/*
 * Tests SenderClock's frame schedule and labels against simulated time, so no test sleeps.
 * SimulatedSender makes the calls in the order the sender thread makes them: pending relocation
 * delay, beginFrame, advanceTarget, sleepUntilDeadlineMs, endFrame. It moves its own now by what
 * the clock asks for and records each frame's counter and start instant. The tests check ten
 * minutes without drift, drop-frame label skips, relocation onto frame boundaries, and target time
 * that keeps its fractions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/SenderClock.h"

namespace
{
// Runs the sender thread's loop against simulated time: every sleep moves the
// clock by exactly the whole milliseconds asked for, plus a scheduling lateness.
struct SimulatedSender
{
    SenderClock clock;
    // Starts at 1000 ms, so each ideal instant below is 1000 plus n periods.
    double now = 1000.0;
    std::vector<std::pair<int, double>> frames; // counter, instant the frame began

    void runFrames (int count, double lateness = 0.0)
    {
        for (int i = 0; i < count; ++i)
        {
            // A pending relocation delay is spent before the frame begins, so the first frame
            // after a locate starts on the placed boundary.
            now += clock.relocationDelay.load();
            clock.beginFrame();
            frames.emplace_back (clock.frameCounter.load(), now);
            clock.advanceTarget (now);
            // The lateness comes on top of the whole-ms sleep; the clock must absorb both without
            // the schedule drifting.
            now += clock.sleepUntilDeadlineMs (now) + lateness;
            clock.endFrame();
        }
    }
};
} // namespace

TEST (SenderClock, NoAccumulatedErrorOverTenMinutes)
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
        s.clock.locate (0);
        s.clock.start (s.now);

        // At 29.97 fps, 600 × 29.97003 rounds to 17,982 frames; at 25 fps it is 15,000.
        const auto framesInTenMinutes = (int) std::lround (600.0 * framePeriodRate (c.rate));
        s.runFrames (framesInTenMinutes);

        // The n-th frame begins within a millisecond (plus lateness) of start + n periods.
        const auto period = 1000.0 / framePeriodRate (c.rate);
        // Samples every 997th frame: 15 to 19 frames spread over the run, depending on the rate.
        for (size_t n = 0; n < s.frames.size(); n += 997)
        {
            const auto ideal = 1000.0 + (double) n * period;
            EXPECT_LE (std::abs (s.frames[n].second - ideal), 1.0 + c.lateness) << "frame " << n;
        }

        // The deadline is start plus count × period, so neither whole-ms sleeps nor lateness shift
        // it.
        EXPECT_NEAR (s.clock.deadline.load(), 1000.0 + framesInTenMinutes * period, 1e-6) << "the deadline is exact";
        EXPECT_NEAR (s.now, 1000.0 + 600'000.0, 1.0 + c.lateness);

        // Frame labels: ten minutes of drop-frame labels end exactly at 00:10:00.00.
        const auto expectedCount = c.rate.dropFrame ? 18000 : framesInTenMinutes;
        // Drop-frame skips two labels each minute except every tenth: 17,982 frames plus 18
        // skipped labels ends at 18,000, which is ten minutes of 30 labels per second.
        EXPECT_EQ (s.clock.frameCounter.load(), expectedCount);
    }
}

TEST (SenderClock, DropFrameCounterSkipsLabels)
{
    SimulatedSender s;
    s.clock.setRate (fps2997);
    // 00:00:59;28 is count 1798 (59 × 30 + 28); minute one drops 1800 and 1801, so 1802 follows
    // 1799.
    s.clock.locate (millisecondsOf ({ 0, 0, 59, 28 }, fps2997));
    s.clock.start (s.now);
    s.runFrames (4);

    std::vector<int> counters;
    for (auto& f : s.frames)
        counters.push_back (f.first);
    EXPECT_EQ (counters, (std::vector<int> { 1798, 1799, 1802, 1803 }));

    SimulatedSender tenth;
    tenth.clock.setRate (fps2997);
    // 00:09:59;29 is 17,999; minute ten is a multiple of ten, so 18,000 follows with no skip.
    tenth.clock.locate (millisecondsOf ({ 0, 9, 59, 29 }, fps2997));
    tenth.clock.start (tenth.now);
    tenth.runFrames (2);
    EXPECT_EQ (tenth.frames[1].first, 18000) << "minute ten keeps its first labels";
}

TEST (SenderClock, RelocationLandsOnAFrameBoundary)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        std::int64_t target;
        int counter;
        int delay;
    };
    // Traced: at 25 fps, 1001 ms lies inside frame 25, so frame 26 starts at 1040 ms, 39 ms later;
    // at 30 fps, 50 ms lies in frame 1, and frame 2 starts at 66.7 ms, 16 whole ms later; -100 ms
    // at 25 fps becomes frame -2 at -80 ms, 20 ms later; 60,060 ms at 29.97 is exactly 1800
    // frames, which is label 1802 once minute one drops two labels.
    const Case cases[] = {
        { "onBoundary25", fps25, 1000, 25, 0 },
        { "justAfter25", fps25, 1001, 26, 39 },
        { "midFrame30", fps30, 50, 2, 16 },
        { "dropFrame", fps2997, 60'060, 1802, 0 },
        { "negativeTarget", fps25, -100, -2, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedSender s;
        s.clock.setRate (c.rate);
        s.clock.start (s.now);
        s.runFrames (3);

        // Saved so the check below can show that the one-off delay plus one period is all the
        // deadline moved.
        const auto beforeJump = s.clock.deadline.load();
        const auto start = s.clock.locate (c.target);
        EXPECT_EQ (start.counter, c.counter);
        EXPECT_EQ (s.clock.relocationDelay.load(), c.delay);

        s.runFrames (1);
        EXPECT_EQ (s.frames.back().first, c.counter);
        // The one-off delay moves the whole schedule, once.
        EXPECT_NEAR (s.clock.deadline.load(), beforeJump + c.delay + 1000.0 / framePeriodRate (c.rate), 1e-9);
        // The delay is used up by that one frame and reset, so it does not move the schedule
        // again.
        EXPECT_EQ (s.clock.relocationDelay.load(), 0);
    }
}

TEST (SenderClock, TargetTimeRunsWithoutLosingFractions)
{
    SenderClock clock;
    clock.setRate (fps2997);
    clock.locate (5000);
    clock.start (100.0);

    double now = 100.0;
    for (int i = 0; i < 30'000; ++i)
    {
        now += 1000.0 / 29.97;
        clock.advanceTarget (now);
    }

    // Each step is 33.37 ms with a fraction; over 30,000 steps, dropping it would leave the target
    // far more than the 1 ms allowed behind 5000 plus the elapsed time.
    EXPECT_NEAR ((double) clock.targetTime.load(), 5000.0 + (now - 100.0), 1.0);
}
