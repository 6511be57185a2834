/*
 * Routes every time reading through one switch: the stored test values while a `TestClock` exists,
 * otherwise the framework's counters. `SystemClock` forwards to the free functions, so engines
 * handed it follow a test clock as well. `TestClock` stores its start values before raising the
 * flag, so a reader that sees the flag also sees those values. `advance` moves all three together
 * and carries the sub-millisecond remainder for the two integer clocks.
 */
#include "TimeSource.h"

#include <atomic>
#include <cassert>
#include <cmath>

#include <juce_core/juce_core.h>

namespace TimeSource
{
namespace
{
// Touched by the test thread (writes) and by every thread that reads time.
std::atomic<bool> testClockActive { false };
std::atomic<std::uint32_t> testMillisecondCounter { 0 };
std::atomic<double> testHighResolution { 0.0 };
std::atomic<std::int64_t> testWallClock { 0 };
} // namespace

std::uint32_t millisecondCounter() noexcept
{
    // The acquire pairs with the constructor's acq_rel exchange, so the starting values stored
    // before it are visible here.
    if (testClockActive.load (std::memory_order_acquire))
        return testMillisecondCounter.load (std::memory_order_acquire);

    return juce::Time::getMillisecondCounter();
}

double highResolutionMs() noexcept
{
    if (testClockActive.load (std::memory_order_acquire))
        return testHighResolution.load (std::memory_order_acquire);

    return juce::Time::getMillisecondCounterHiRes();
}

std::int64_t wallClockMs() noexcept
{
    if (testClockActive.load (std::memory_order_acquire))
        return testWallClock.load (std::memory_order_acquire);

    return juce::Time::currentTimeMillis();
}

namespace
{
class SystemClock final : public Clock
{
public:
    std::uint32_t millisecondCounter() const noexcept override { return TimeSource::millisecondCounter(); }
    double highResolutionMs() const noexcept override { return TimeSource::highResolutionMs(); }
    std::int64_t wallClockMs() const noexcept override { return TimeSource::wallClockMs(); }
};
} // namespace

Clock& systemClock() noexcept
{
    // Built on the first call, and every caller gets this same object.
    static SystemClock clock;
    return clock;
}

TestClock::TestClock (std::uint32_t millisecondCounterStart, double highResolutionStart, std::int64_t wallClockStart)
{
    testMillisecondCounter.store (millisecondCounterStart);
    testHighResolution.store (highResolutionStart);
    testWallClock.store (wallClockStart);

    // An exchange rather than a store, so the assert catches a second live `TestClock`.
    // `wasActive` only feeds that assert.
    [[maybe_unused]] const bool wasActive = testClockActive.exchange (true, std::memory_order_acq_rel);
    assert (! wasActive);
}

TestClock::~TestClock()
{
    // Readers go back to real time. The stored values stay until the next `TestClock` overwrites
    // them.
    testClockActive.store (false, std::memory_order_release);
}

void TestClock::advance (double milliseconds) noexcept
{
    testHighResolution.store (testHighResolution.load() + milliseconds, std::memory_order_release);

    // The remainder carries over. Three advances of 0.4 ms move the integer clocks by 1 on the
    // third and leave 0.2 carried. A negative amount floors below zero, and the wrap of the uint32
    // conversion steps the counter back.
    fraction += milliseconds;
    const auto whole = std::floor (fraction);
    fraction -= whole;

    testMillisecondCounter.store (testMillisecondCounter.load() + (std::uint32_t) (std::int64_t) whole, std::memory_order_release);
    testWallClock.store (testWallClock.load() + (std::int64_t) whole, std::memory_order_release);
}

void TestClock::setMillisecondCounter (std::uint32_t value) noexcept
{
    // A setter moves one clock alone and leaves `fraction`, so later advances keep the old
    // remainder.
    testMillisecondCounter.store (value, std::memory_order_release);
}

void TestClock::setHighResolutionMs (double value) noexcept
{
    testHighResolution.store (value, std::memory_order_release);
}

void TestClock::setWallClockMs (std::int64_t value) noexcept
{
    testWallClock.store (value, std::memory_order_release);
}

// These read the same atomics the free functions use while the flag is set.
std::uint32_t TestClock::millisecondCounter() const noexcept
{
    return testMillisecondCounter.load (std::memory_order_acquire);
}

double TestClock::highResolutionMs() const noexcept
{
    return testHighResolution.load (std::memory_order_acquire);
}

std::int64_t TestClock::wallClockMs() const noexcept
{
    return testWallClock.load (std::memory_order_acquire);
}
} // namespace TimeSource
