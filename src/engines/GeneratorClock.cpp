/*
 * Keeps a millisecond position that runs on the injected clock's counter. play records the
 * counter, advance folds the counter's growth into positionMs and moves lastCounter along, and
 * pause and locate call advance first so time already run is counted exactly once. currentTimeMs
 * adds the same growth without storing it.
 */
#include "GeneratorClock.h"

#include <juce_core/juce_core.h>

GeneratorClock::GeneratorClock (TimeSource::Clock& clockToUse, int start, int position) noexcept
    : clock (clockToUse)
    , startMs (start)
    , positionMs (position)
{
}

int GeneratorClock::currentTimeMs() const noexcept
{
    if (! running)
        return positionMs;

    // Unsigned 32-bit arithmetic carries the step across the counter's wrap.
    return positionMs + (int) (clock.millisecondCounter() - lastCounter);
}

void GeneratorClock::advance() noexcept
{
    if (! running)
        return;

    const auto now = clock.millisecondCounter();
    // Moving lastCounter in the same step keeps the next advance from counting this stretch again.
    positionMs += (int) (now - lastCounter);
    lastCounter = now;
}

bool GeneratorClock::play() noexcept
{
    if (running)
        return false;

    lastCounter = clock.millisecondCounter();
    running = true;
    return true;
}

bool GeneratorClock::pause() noexcept
{
    if (! running)
        return false;

    advance();
    running = false;
    return true;
}

void GeneratorClock::stop() noexcept
{
    positionMs = startMs;
    running = false;
}

void GeneratorClock::locate (int ms) noexcept
{
    advance();
    positionMs = ms;
}

void GeneratorClock::setStartMs (int ms) noexcept
{
    startMs = ms;
    locate (ms);
}

int GeneratorClock::timeOfDayMs() const
{
    const auto now = juce::Time (clock.wallClockMs());
    // For 01:02:03.004 this gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3,723,004.
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 + now.getMilliseconds();
}
