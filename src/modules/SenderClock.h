#pragma once

#include <atomic>
#include <cstdint>

#include "core/Timecode.h"

// The frame clock of an output: where the output is (target time and frame
// counter) and when its current frame ends, on an absolute deadline so that
// fractional frame periods never accumulate. The message thread locates it;
// the sender thread steps it. Every field either thread touches is atomic.
class SenderClock
{
public:
    void setRate (FrameRate rate) noexcept;
    FrameRate getRate() const noexcept { return { nominalFps.load(), dropFrame.load() }; }
    double getRealRate() const noexcept { return realRate.load(); }
    double framePeriodMs() const noexcept { return 1000.0 / realRate.load(); }

    // Message thread: jump to `targetMs` (input time plus offset). The next
    // frame is the first that begins at or after it; the sender thread waits
    // out the returned delay so that it starts exactly on that boundary.
    FrameStart locate (std::int64_t targetMs) noexcept;

    // Sender thread, when it starts: the schedule begins now.
    void start (double nowMs) noexcept;

    // Sender thread, at the top of every frame after sleeping the relocation
    // delay: moves the deadline to the end of this frame, skips dropped labels.
    void beginFrame() noexcept;

    // Sender thread, while running: lets the target time run on in real time.
    void advanceTarget (double nowMs) noexcept;

    // Whole milliseconds to sleep until the deadline (0 when it has passed).
    int sleepUntilDeadlineMs (double nowMs) const noexcept;

    // Sender thread, at the end of every frame.
    void endFrame() noexcept { frameCounter.fetch_add (1); }

    std::atomic<int> frameCounter { 0 };
    std::atomic<double> deadline { 0.0 };
    std::atomic<int> relocationDelay { 0 };
    std::atomic<std::int64_t> targetTime { 0 };
    std::atomic<double> lastAdvance { 0.0 };

private:
    std::atomic<int> nominalFps { 24 };
    std::atomic<bool> dropFrame { false };
    std::atomic<double> realRate { 24.0 };
};
