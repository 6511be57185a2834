#pragma once

#include <atomic>
#include <cstdint>

#include "core/FrameSchedule.h"
#include "core/LabelJumps.h"
#include "core/Timecode.h"

// The frame clock of an output: where the output is (target time and frame
// counter) and when each frame begins, on an absolute schedule so that
// fractional frame periods never accumulate.
//
// The message thread places the schedule (`locate`, `start`, `stop`); the
// sender thread asks `next` what to do at a given instant. The schedule's
// sequence number is also the word the sender thread sleeps on: a placement
// that may bring a frame forward wakes it at once instead of at the end of
// its sleep. Other readers (an LTC encoder) walk the same schedule with
// cursors of their own.
class SenderClock
{
public:
    // Next rate for the following `locate`; a running schedule keeps the rate
    // it was placed with until then, so a rate change never shifts the frames
    // already on the way.
    void setRate (FrameRate rate) noexcept;
    FrameRate getRate() const noexcept { return { nominalFps.load(), dropFrame.load() }; }
    double getRealRate() const noexcept { return realRate.load(); }
    double framePeriodMs() const noexcept { return 1000.0 / realRate.load(); }

    struct Placement
    {
        FrameStart start;     // the first frame and where it begins, in whole ms of target time
        double delayMs = 0.0; // exact distance from the target time to that frame's beginning
    };

    // Message thread: the output is at `targetMs` (input time plus offset) at
    // instant `nowMs`. The next frame sent is the first that begins at or
    // after the target, at the instant it begins.
    Placement locate (std::int64_t targetMs, double nowMs) noexcept;

    // Message thread: a running output follows its input's speed and phase.
    // The input's time plus offset is `targetMs` at `instantMs` and runs at
    // `speed` (1.0025: 0.25 % fast). The frames go on from the label the
    // sender thread sends next, only on the followed grid: a follow moves
    // when frames begin, never which label comes next. A followed grid more
    // than `followBoundFrames` away from the running one is refused (false):
    // that is a jump, which the caller places.
    static constexpr double followBoundFrames = 2.0;
    bool follow (double targetMs, double instantMs, double speed, double nowMs) noexcept;

    // Message thread: the schedule starts running at `nowMs` from the last
    // placement. A clock that already runs keeps its schedule.
    void start (double nowMs) noexcept;

    // Message thread: freezes the target time where it is.
    void stop (double nowMs) noexcept;

    // Message thread: wakes a sleeping sender thread without moving anything
    // (used when the thread is asked to end).
    void wake() noexcept;

    // A follow that moves the next frame later, or earlier by less than this,
    // lets the sleeping thread be: it finds the frame where it now lies when
    // it wakes, and a wake for every followed input frame of every output
    // would cost more than this much lateness.
    static constexpr double followWakeToleranceMs = 0.05;

    // Message thread: how many placements woke the sender thread, for what
    // following costs to be seen.
    int getWakes() const noexcept { return wakes; }

    bool isRunning() const noexcept { return running.load(); }

    // Target time at `nowMs`: runs on in whole milliseconds while running.
    std::int64_t targetTimeAt (double nowMs) const noexcept;

    struct Step
    {
        bool due = false; // true: send `counter` now
        int counter = 0;
        bool firstOfPlacement = false;
        double beginsAtMs = 0.0;    // when this frame (or the one to wait for) begins
        std::uint32_t sequence = 0; // sleep on `sequenceWord` while it still holds this
        // Labels a wake too late to catch up on passed over before this one;
        // the output was placed again on the frame due now.
        int skippedLabels = 0;
    };

    // A thread that woke late sends the labels it missed at once.
    static constexpr int maximumCatchUpFrames = FrameSchedule::maximumCatchUpFrames;

    // Sender thread only: the frame due at `nowMs`, or when to look again.
    Step next (double nowMs) noexcept;

    // Any thread: late wakes that skipped labels since the last call, with
    // the labels of the last one (`from` the first label passed over, `to`
    // the label sent instead), so that the message thread can log them.
    LabelJumps::Taken takeLateWakes() noexcept { return lateWakes.take(); }

    // What the clock shows: the counter of the frame most recently placed or
    // sent. A frame the sender thread sends from a placement older than the
    // one shown never overwrites it, so a relocation is judged and logged
    // from the label the output really left off at.
    class ShownCounter
    {
    public:
        int load() const noexcept { return (int) (std::uint32_t) word.load(); }
        // Message thread, after publishing placement `sequence`.
        void place (std::uint32_t sequence, int counter) noexcept { word.store (pack (sequence, counter)); }
        // Sender thread: frame `counter` of placement `sequence` went out.
        void sent (std::uint32_t sequence, int counter) noexcept;

    private:
        static std::uint64_t pack (std::uint32_t sequence, int counter) noexcept { return (std::uint64_t) sequence << 32 | (std::uint32_t) counter; }
        std::atomic<std::uint64_t> word { 0 };
    };
    ShownCounter frameCounter;

    const std::atomic<std::uint32_t>& sequenceWord() const noexcept { return schedule.sequenceWord(); }
    std::atomic<std::uint32_t>& sequenceWord() noexcept { return schedule.sequenceWord(); }

    // Where the frames begin, for the output's other codecs to run on.
    const FrameSchedule& getSchedule() const noexcept { return schedule; }

private:
    void publish (int firstCounter, double firstBeginsAtMs, double periodMs, bool df, bool continuous = false, bool wakeSender = true) noexcept;

    std::atomic<int> nominalFps { 24 };
    std::atomic<bool> dropFrame { false };
    std::atomic<double> realRate { 24.0 };

    // Placed by the message thread; read by the sender thread, the display
    // and the output's LTC encoder.
    FrameSchedule schedule;
    int wakes = 0; // message thread only

    // Target time: `anchorTarget` at `anchorInstant`, running on while `running`.
    std::atomic<std::int64_t> anchorTarget { 0 };
    std::atomic<double> anchorInstant { 0.0 };
    std::atomic<bool> running { false };
    // Message thread only: how far the placed frame lies beyond the target.
    double placedDelayMs = 0.0;

    // Sender thread writes, the message thread takes.
    LabelJumps lateWakes;

    // Sender thread only.
    FrameSchedule::Cursor cursor;
    bool sentSincePlacement = false;
};
