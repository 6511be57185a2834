#pragma once

#include <cstdint>

// The one place through which the program reads time: the framework's
// monotonic 32-bit millisecond counter, its high-resolution counter in
// double milliseconds, and the wall clock in milliseconds since the epoch.
// Tests replace all three with a TestClock; every thread sees the change at
// once because the values are single atomics.
namespace TimeSource
{
std::uint32_t millisecondCounter() noexcept;
double highResolutionMs() noexcept;
std::int64_t wallClockMs() noexcept;

// While one of these exists, the three readings above come from it. Only one
// may exist at a time; time stands still until the test moves it.
class TestClock
{
public:
    explicit TestClock (std::uint32_t millisecondCounterStart = 1000,
                        double highResolutionStart = 1000.0,
                        std::int64_t wallClockStart = 1'700'000'000'000);
    ~TestClock();

    TestClock (const TestClock&) = delete;
    TestClock& operator= (const TestClock&) = delete;

    // Moves all three clocks forward together, as real time would.
    void advance (double milliseconds) noexcept;

    void setMillisecondCounter (std::uint32_t value) noexcept;
    void setHighResolutionMs (double value) noexcept;
    void setWallClockMs (std::int64_t value) noexcept;

private:
    double fraction = 0.0; // sub-millisecond remainder the 32-bit counter has not yet shown
};
} // namespace TimeSource
