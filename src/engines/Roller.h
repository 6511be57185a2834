#pragma once

#include <cstdint>
#include <optional>

#include "core/Timecode.h"

// What a receiver's input published since the last tick.
struct InputReading
{
    // A frame the engine has not yet seen.
    bool arrived = false;
    // The rate the input publishes now: the LTC and MTC decoders publish it
    // with a frame, Art-Net before each read, so that a packet which changes
    // it shows the new rate from the next tick on.
    std::optional<FrameRate> rate;
    int frameCount = 0;
    int positionMs = 0;
    // Millisecond counter at the input's last frame; 0 when no input is
    // chosen, which makes the last frame infinitely old.
    std::uint32_t lastFrameTime = 0;
    // When the arrived frame began, on the high-resolution clock; below 0
    // when the input cannot tell, and the tick that reads it stands for it.
    double frameBeganMs = -1.0;
};

// Decides, frame by frame, when incoming timecode has really started, jumped
// or stopped: a pre-roll of consecutive frames before a lock, a chase window
// around the running position while locked, and an after-roll of silence
// before the lock is let go. It only reports what its owner should show;
// message thread only.
class Roller
{
public:
    static constexpr int noStatusChange = -1;

    // The status and position a poll asks its owner to show.
    struct Outcome
    {
        int status = noStatusChange;
        // The position is the frame's own (a frame shown during a pre-roll,
        // or the last one of an abandoned pre-roll).
        bool showsFramePosition = false;
    };

    // One call per tick. chaseCount is the frame count the running position
    // stands at, or -1 while nothing runs; now is the millisecond counter,
    // read after the input was.
    Outcome poll (const InputReading& reading, int chaseCount, std::uint32_t now);

    // Forgets any lock and pre-roll, so that the next tick does not start
    // again from the last frame.
    void forgetLock() noexcept;

    // A lock, first or renewed, that the owner has not yet taken; taking it clears it.
    bool takeNewLock() noexcept;

    // Good frames a pre-roll must count before a lock: 30 for 1.0 s.
    int framesToLock() const noexcept { return preRoll * 100 / 33; }

    bool isLocked() const noexcept { return locked; }
    bool isArming() const noexcept { return arming; }
    int getMismatchCount() const noexcept { return mismatchCount; }
    int getLastCount() const noexcept { return lastCount; }
    int getFrameCount() const noexcept { return frameCount; }
    int getPositionMs() const noexcept { return positionMs; }
    FrameRate getRate() const noexcept { return { fps, dropFrame && fps == 30 }; }

    // Tenths of a second.
    int preRoll = 10;
    int afterRoll = 10;

private:
    bool rateIsShowable() const noexcept;
    void showFrame (Outcome& outcome) const;
    void preRollFrame (Outcome& outcome);
    void chaseFrame (int chaseCount);
    void watchSignal (std::uint32_t sinceLastFrame, Outcome& outcome);
    void watchPreRoll (std::uint32_t sinceLastFrame, Outcome& outcome);
    void abandonPreRoll (Outcome& outcome);

    int lastCount = 0;
    int mismatchCount = 0;
    bool lockedNow = false;
    int goodFrames = 0;
    bool arming = false;
    bool locked = false;
    int fps = 24;
    bool interrupted = false;
    bool dropFrame = false;
    int frameCount = 0;
    int positionMs = 0;
};
