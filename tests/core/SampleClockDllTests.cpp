#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/SampleClockDll.h"

namespace
{
// A device that plays `speed` times as many samples per program second as it
// says (0.9995: its crystal runs 0.05 % slow) and asks for its blocks up to
// `jitterMs` early or late.
struct Device
{
    double nominalRate;
    double speed;
    double jitterMs;
    double startMs = 1000.0;
    std::mt19937 random { 11 };

    double trueInstant (double position) const { return startMs + position * 1000.0 / (nominalRate * speed); }
    double callback (std::int64_t position)
    {
        std::uniform_real_distribution<double> jitter (-jitterMs, jitterMs);
        return trueInstant ((double) position) + (jitterMs > 0.0 ? jitter (random) : 0.0);
    }
};
} // namespace

// Sample positions map to the instants they are played to a small fraction
// of a millisecond within a few seconds, whatever the device's real rate,
// the block size and the callbacks' jitter.
TEST (SampleClockDll, LearnsTheDevicesRateAndHoldsTheMappingUnderJitter)
{
    struct Case
    {
        const char* name;
        double nominalRate;
        double speed;
        double jitterMs;
        int blockSize;
    };

    const Case cases[] = {
        { "exact, no jitter", 48000, 1.0, 0.0, 512 },
        { "0.05 % slow, 1 ms jitter", 48000, 0.9995, 1.0, 256 },
        { "0.05 % fast, 1 ms jitter", 44100, 1.0005, 1.0, 1024 },
        { "100 ppm slow, 2 ms jitter, small blocks", 96000, 0.9999, 2.0, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Device device { c.nominalRate, c.speed, c.jitterMs };
        SampleClockDll dll;
        dll.reset (0, device.callback (0), c.nominalRate);

        double worstAfterLock = 0.0;
        const auto blocks = (std::int64_t) (600.0 * c.nominalRate / c.blockSize); // ten minutes
        for (std::int64_t b = 1; b < blocks; ++b)
        {
            const auto position = b * c.blockSize;
            dll.update (position, device.callback (position));
            if (device.trueInstant ((double) position) - device.startMs > 5000.0)
            {
                const auto probe = (double) position + c.blockSize * 0.5;
                worstAfterLock = std::max (worstAfterLock, std::abs (dll.instantOf (probe) - device.trueInstant (probe)));
            }
        }

        EXPECT_LT (worstAfterLock, c.jitterMs * 0.3 + 0.01);
        EXPECT_NEAR (dll.sampleRate() / (c.nominalRate * c.speed), 1.0, 5e-6);
        EXPECT_NEAR (dll.positionAt (dll.instantOf (12345.5)), 12345.5, 1e-6);
    }
}

// An overrun or a stalled callback puts the next block far off the
// prediction: the loop starts again from it instead of slewing for seconds.
TEST (SampleClockDll, AStallStartsTheLoopAgain)
{
    Device device { 48000, 1.0, 0.0 };
    SampleClockDll dll;
    dll.reset (0, device.callback (0), 48000);
    for (std::int64_t position = 512; position < 48000 * 10; position += 512)
        dll.update (position, device.callback (position));

    // The device lost 200 ms: the same positions now come 200 ms later.
    device.startMs += 200.0;
    const std::int64_t position = 48000 * 10;
    dll.update (position, device.callback (position));
    EXPECT_NEAR (dll.instantOf ((double) position), device.trueInstant ((double) position), 1e-9);
}
