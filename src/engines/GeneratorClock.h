#pragma once

#include <cstdint>

#include "core/TimeSource.h"

// The generator's transport: a start time, a position, and whether the
// position runs on the clock it is handed. While running, the position is
// brought up to date by `advance` (the owner's ticks) and counted on to the
// moment by `currentTimeMs` between them, so that whoever reads it between
// two ticks sees the time of the moment. Message thread only.
class GeneratorClock
{
public:
    GeneratorClock (TimeSource::Clock& clock, int startMs, int positionMs) noexcept;

    bool isRunning() const noexcept { return running; }
    int getStartMs() const noexcept { return startMs; }

    // The position as of the last change or `advance`.
    int getPositionMs() const noexcept { return positionMs; }

    // The position at this moment: counted up to now while running.
    int currentTimeMs() const noexcept;

    // Brings the position up to now; does nothing while stopped.
    void advance() noexcept;

    // Runs on from the position; false (and no change) when already running.
    bool play() noexcept;

    // Stops where the position is now; false when already stopped.
    bool pause() noexcept;

    // Back to the start time, stopped.
    void stop() noexcept;

    // Moves the position, running or not. Time run so far counts before the
    // jump, not after it.
    void locate (int ms) noexcept;

    // A new start time, which is also where the position goes.
    void setStartMs (int ms) noexcept;

    // The local time of day on the clock's wall clock, in milliseconds since midnight.
    int timeOfDayMs() const;

private:
    TimeSource::Clock& clock;
    int startMs = 0;
    // Milliseconds since 00:00:00.000, not wrapped at 24 hours.
    int positionMs = 0;
    bool running = false;
    // Millisecond counter at which positionMs was last brought up to date.
    std::uint32_t lastCounter = 0;
};
