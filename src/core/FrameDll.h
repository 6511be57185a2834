#pragma once

#include <cstdint>

#include "core/FollowPoint.h"
#include "core/Timecode.h"

// A second-order delay-locked loop over the instants at which an input's
// frames begin: it filters their arrival jitter and learns the input's real
// frame period, so that whatever follows the input runs at the input's speed
// and lands on its edges instead of on the machine's idea of the rate.
//
// Frames are numbered by real frame index (drop-frame labels already turned
// into real frames), so a missed frame only advances the prediction and a
// jump is told apart by the caller. Pure arithmetic, no clock of its own.
class FrameDll
{
public:
    // Wide at first so that the loop locks within a second, then narrowing as
    // B / (1 + t / narrowingSeconds) down to the locked bandwidth, so that
    // arrival jitter of a few milliseconds barely moves the edges (±2 ms of
    // jitter leaves about ±0.5 ms once narrow).
    static constexpr double lockingBandwidthHz = 4.0;
    static constexpr double lockedBandwidthHz = 0.05;
    static constexpr double narrowingSeconds = 0.15;
    static constexpr double lockingSeconds = 1.0;
    // A source further off its nominal rate than this is no clock to follow:
    // the period is held within these bounds.
    static constexpr double largestRateError = 0.01;

    // Starts again at frame `index`, which began at `instantMs`.
    void reset (std::int64_t index, double instantMs, double nominalPeriodMs) noexcept;

    // Frame `index` began at `instantMs`. An index behind the expected one,
    // or more than `largestGap` ahead, restarts the loop there.
    static constexpr std::int64_t largestGap = 8;
    void update (std::int64_t index, double instantMs) noexcept;

    // Label `labelCount` of `rate` began at `beganMs`: a rate that is no real
    // one is ignored, a changed rate or `restart` (a start, a jump) starts
    // the loop again there, anything else updates it.
    void take (FrameRate rate, int labelCount, double beganMs, bool restart = false) noexcept;

    // The rate of the labels taken since the last restart.
    FrameRate getRate() const noexcept { return rate; }
    // The input's time at `nowMs` on the filtered grid.
    double inputMsAt (double nowMs) const noexcept { return ((double) next + (nowMs - nextEdge) / period) * nominalPeriod; }
    // Where the next frame begins and how fast the input runs, for outputs to follow.
    FollowPoint followPoint() const noexcept { return { (double) next * nominalPeriod, nextEdge, speed() }; }

    bool isRunning() const noexcept { return running; }
    // True once the loop has had its locking second.
    bool isLocked() const noexcept { return running && runFor >= lockingSeconds; }

    // The filtered period and the instant the next frame begins.
    double periodMs() const noexcept { return period; }
    double nextEdgeMs() const noexcept { return nextEdge; }
    std::int64_t nextIndex() const noexcept { return next; }
    // The input's speed against its nominal rate (1.0025: 0.25 % fast).
    double speed() const noexcept { return nominalPeriod / period; }

    // The instant frame `index` begins, on the filtered grid.
    double edgeOf (std::int64_t index) const noexcept { return nextEdge + (double) (index - next) * period; }

private:
    void setBandwidth (double hz) noexcept;

    bool running = false;
    FrameRate rate { 0, false };
    double nominalPeriod = 40.0;
    double period = 40.0;
    double nextEdge = 0.0;
    std::int64_t next = 0;
    double b = 0.0, c = 0.0;
    double runFor = 0.0; // seconds since the last reset
};
