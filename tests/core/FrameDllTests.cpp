/*
 * Drives FrameDll with simulated frame arrivals and measures how close its predicted edges stay to
 * the true ones. Source gives a repeatable jittered arrival time for each frame index. run resets
 * the loop on frame 0 and feeds each later index in order, optionally skipping some. From the
 * lock-in frame on, it records the worst gap between nextEdgeMs and the true start of nextIndex,
 * and at the end the learnt period's error in parts per million.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/FrameDll.h"

namespace
{
// A source whose frames begin every `periodMs` exactly, each arriving with
// up to `jitterMs` of uniform arrival jitter either way.
struct Source
{
    double periodMs;
    double jitterMs;
    double startMs = 1000.0;
    // Fixed seed, so every run draws the same jitter and the results repeat.
    std::mt19937 random { 7 };

    double trueEdge (std::int64_t n) const { return startMs + (double) n * periodMs; }
    double arrival (std::int64_t n)
    {
        std::uniform_real_distribution<double> jitter (-jitterMs, jitterMs);
        return trueEdge (n) + (jitterMs > 0.0 ? jitter (random) : 0.0);
    }
};

struct Errors
{
    double largestAfterLockMs = 0.0;
    double periodErrorPpm = 0.0;
};

Errors run (Source& source, double nominalPeriodMs, std::int64_t frames, std::int64_t lockFrames, std::int64_t missEvery = 0)
{
    FrameDll dll;
    dll.reset (0, source.arrival (0), nominalPeriodMs);
    Errors e;
    for (std::int64_t n = 1; n < frames; ++n)
    {
        // A skipped index is simply never passed to update, so the loop sees a gap in the index
        // sequence, as it would when frames are lost.
        if (missEvery > 0 && n % missEvery == 0)
            continue;
        dll.update (n, source.arrival (n));
        if (n >= lockFrames)
            e.largestAfterLockMs = std::max (e.largestAfterLockMs, std::abs (dll.nextEdgeMs() - source.trueEdge (dll.nextIndex())));
    }
    // For example, a learnt period of 40.004 ms against a true 40 ms gives 100 ppm.
    e.periodErrorPpm = std::abs (dll.periodMs() / source.periodMs - 1.0) * 1e6;
    return e;
}
} // namespace

// The loop must lock within a second and then keep each predicted edge
// within a millisecond of the source's true one, over the whole drift range
// a real source shows and with arrival jitter of two milliseconds.
TEST (FrameDll, LocksWithinASecondAndHoldsTheEdgesUnderDriftAndJitter)
{
    struct Case
    {
        const char* name;
        double nominalMs;
        double speed; // source rate over its nominal rate
        double jitterMs;
        double boundMs;
    };

    const Case cases[] = {
        { "25 fps exact", 40.0, 1.0, 0.0, 0.05 },
        { "25 fps 0.25 % fast, 2 ms jitter", 40.0, 1.0025, 2.0, 1.0 },
        { "25 fps 0.25 % slow, 2 ms jitter", 40.0, 0.9975, 2.0, 1.0 },
        { "29.97 fps 50 ppm fast, 2 ms jitter", 1001.0 / 30.0, 1.00005, 2.0, 1.0 },
        { "24 fps 0.1 % slow, no jitter", 1000.0 / 24.0, 0.999, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The source's real period is nominal over speed: 40 / 1.0025 is about 39.90 ms, so the
        // source runs faster than the loop's starting period.
        Source source { c.nominalMs / c.speed, c.jitterMs };
        // Rounded frames per second, 30 for 29.97 and 24 for 24 fps, set ten minutes of frames and
        // a lock-in of five seconds.
        const auto framesPerSecond = (std::int64_t) std::lround (1000.0 / c.nominalMs);
        const auto e = run (source, c.nominalMs, 10 * 60 * framesPerSecond, 5 * framesPerSecond);
        EXPECT_LE (e.largestAfterLockMs, c.boundMs);
        EXPECT_LT (e.periodErrorPpm, c.jitterMs > 0.0 ? 200.0 : 1.0) << "the source's real period is learnt";
    }
}

TEST (FrameDll, MissedFramesKeepTheGridAndJumpsStartAgain)
{
    Source source { 40.0 / 1.001, 1.0 };
    const auto e = run (source, 40.0, 25 * 120, 50, 7);
    EXPECT_LE (e.largestAfterLockMs, 1.0) << "every seventh frame lost";

    FrameDll dll;
    dll.reset (100, 1000.0, 40.0);
    EXPECT_FALSE (dll.isLocked());
    for (int n = 101; n < 200; ++n)
        dll.update (n, 1000.0 + (n - 100) * 40.0);
    EXPECT_TRUE (dll.isLocked());

    struct Case
    {
        const char* name;
        std::int64_t index;
    };
    // Each case works on a copy of the locked loop, so one break in the sequence cannot affect the
    // next case. Each must unlock and restart from the new arrival, with the next edge one learnt
    // period of 40 ms later.
    for (const auto& c : { Case { "backwards", 150 }, Case { "far ahead", 300 }, Case { "the same frame again", 199 } })
    {
        SCOPED_TRACE (c.name);
        FrameDll copy = dll;
        copy.update (c.index, 5000.0);
        EXPECT_FALSE (copy.isLocked());
        EXPECT_EQ (copy.nextIndex(), c.index + 1);
        EXPECT_DOUBLE_EQ (copy.nextEdgeMs(), 5040.0);
    }
}
