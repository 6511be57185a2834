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

// The same three readings as an object that an engine is handed, so that the
// engine names its clock rather than reaching for the program's. The system
// clock reads the functions above, and therefore follows a TestClock as well.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::uint32_t millisecondCounter() const noexcept = 0;
    virtual double highResolutionMs() const noexcept = 0;
    virtual std::int64_t wallClockMs() const noexcept = 0;
};

Clock& systemClock() noexcept;

// While one of these exists, the three readings above come from it. Only one
// may exist at a time; time stands still until the test moves it.
class TestClock : public Clock
{
public:
    explicit TestClock (std::uint32_t millisecondCounterStart = 1000,
                        double highResolutionStart = 1000.0,
                        std::int64_t wallClockStart = 1'700'000'000'000);
    ~TestClock() override;

    TestClock (const TestClock&) = delete;
    TestClock& operator= (const TestClock&) = delete;

    // Moves all three clocks forward together, as real time would.
    void advance (double milliseconds) noexcept;

    void setMillisecondCounter (std::uint32_t value) noexcept;
    void setHighResolutionMs (double value) noexcept;
    void setWallClockMs (std::int64_t value) noexcept;

    std::uint32_t millisecondCounter() const noexcept override;
    double highResolutionMs() const noexcept override;
    std::int64_t wallClockMs() const noexcept override;

private:
    double fraction = 0.0; // sub-millisecond remainder the 32-bit counter has not yet shown
};
} // namespace TimeSource
