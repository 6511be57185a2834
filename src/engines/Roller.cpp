#include "Roller.h"

#include <climits>

#include "engines/ReceiverStatus.h"

namespace
{
// Frames whose count lies within this many frames of the running position
// agree with it: the position runs on the local clock and a decoded frame is
// already a frame old, so a small wobble is normal.
constexpr int chaseWindow = 2;
// While running, this many disagreeing frames in a row are ignored before a
// new pre-roll starts: a single corrupted frame must not move the outputs.
constexpr int ignoredMismatches = 3;
// A pre-roll counts only steps of 1 to 4 frames; a decoder may miss a frame
// or two, but a bigger step is a jump that must be confirmed from scratch.
constexpr int largestCountedStep = 4;
// No frame for this long means the signal is interrupted, and a pre-roll in
// progress is given up.
constexpr std::uint32_t interruptionMs = 101;
// Below this the signal counts as present again (frames come at least every 42 ms).
constexpr std::uint32_t presentMs = 99;
constexpr int millisecondsPerTenth = 100;
} // namespace

Roller::Outcome Roller::poll (const InputReading& reading, int chaseCount, std::uint32_t now)
{
    Outcome outcome;

    if (reading.rate.has_value())
    {
        fps = reading.rate->fps;
        dropFrame = reading.rate->dropFrame;
    }

    if (reading.arrived)
    {
        frameCount = reading.frameCount;
        positionMs = reading.positionMs;

        if (locked)
            chaseFrame (chaseCount);
        else
            preRollFrame (outcome);
        return outcome;
    }

    // The frame time was read before the counter, so a frame decoded in
    // between cannot make the difference wrap; unsigned 32-bit arithmetic
    // carries the difference across the counter's own wrap.
    const auto sinceLastFrame = now - reading.lastFrameTime;

    if (locked)
        watchSignal (sinceLastFrame, outcome);

    if (arming)
        watchPreRoll (sinceLastFrame, outcome);

    return outcome;
}

void Roller::forgetLock() noexcept
{
    arming = false;
    locked = false;
    lockedNow = false;
    interrupted = false;
}

bool Roller::takeNewLock() noexcept
{
    const bool taken = lockedNow;
    lockedNow = false;
    return taken;
}

bool Roller::rateIsShowable() const noexcept
{
    return ReceiverStatus::isShownRate (fps);
}

void Roller::showFrame (Outcome& outcome) const
{
    // The first LTC frame after silence measures no real rate: it counts
    // toward the pre-roll but shows nothing.
    if (! rateIsShowable())
        return;

    outcome.status = ReceiverStatus::preRoll;
    outcome.showsFramePosition = true;
}

//==============================================================================
void Roller::preRollFrame (Outcome& outcome)
{
    if (! arming)
    {
        arming = true;
        goodFrames = 0;
        lastCount = frameCount;
        showFrame (outcome);
        return;
    }

    const int step = frameCount - lastCount;

    if (step <= 0 || step > largestCountedStep)
    {
        abandonPreRoll (outcome);
        return;
    }

    goodFrames += step;
    lastCount = frameCount;
    showFrame (outcome);

    if (goodFrames >= framesToLock())
    {
        arming = false;
        locked = true;
        lockedNow = true;
    }
}

void Roller::chaseFrame (int chaseCount)
{
    if (frameCount >= chaseCount - chaseWindow && frameCount <= chaseCount + chaseWindow)
    {
        mismatchCount = 0;
        return;
    }

    const int before = mismatchCount;
    if (mismatchCount < INT_MAX)
        ++mismatchCount;

    if (before < ignoredMismatches)
        return;

    if (! arming)
    {
        arming = true;
        goodFrames = 0;
        lastCount = frameCount;
        return;
    }

    const int step = frameCount - lastCount;

    if (step < 1 || step > largestCountedStep)
    {
        arming = false;
        return;
    }

    goodFrames += step;
    lastCount = frameCount;

    // The roller stays locked: its owner re-takes the position and hands
    // the jump to its outputs.
    if (goodFrames >= framesToLock())
    {
        arming = false;
        lockedNow = true;
    }
}

void Roller::watchSignal (std::uint32_t sinceLastFrame, Outcome& outcome)
{
    if (sinceLastFrame > (std::uint32_t) (afterRoll * millisecondsPerTenth))
    {
        // A re-lock in progress dies with the lock; the owner stops on its next tick.
        locked = false;
        interrupted = false;
        arming = false;
    }
    else if (sinceLastFrame >= interruptionMs && ! interrupted)
    {
        outcome.status = ReceiverStatus::interrupted;
        interrupted = true;
    }
    else if (sinceLastFrame <= presentMs)
    {
        outcome.status = ReceiverStatus::running;
        interrupted = false;
    }
}

void Roller::watchPreRoll (std::uint32_t sinceLastFrame, Outcome& outcome)
{
    if (sinceLastFrame < interruptionMs)
        return;

    // While running, a lapsed re-lock leaves the running position and status
    // alone: the outputs follow that position, not the unconfirmed frames.
    if (locked)
    {
        arming = false;
        return;
    }

    abandonPreRoll (outcome);
}

void Roller::abandonPreRoll (Outcome& outcome)
{
    outcome.status = ReceiverStatus::stopped;
    outcome.showsFramePosition = true;
    arming = false;
}
