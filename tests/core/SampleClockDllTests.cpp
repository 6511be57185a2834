#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/SampleClockDll.h"

namespace
{
// A device that plays `speed` times as many samples per program second as it
// says (0.9995: its crystal runs 0.05 % slow) and asks for its blocks late,
// never early: up to `jitterMs` after the sample's true instant, and with
// `spikeChance` a block held back `spikeMs` longer (a loaded machine), the
// blocks behind it following as fast as they are handled.
struct Device
{
    double nominalRate;
    double speed;
    double jitterMs;
    double spikeChance = 0.0;
    double spikeMs = 0.0;
    double startMs = 1000.0;
    std::mt19937 random { 11 };
    double lastLateMs = 0.0;
    double lastInstant = 0.0;

    double trueInstant (double position) const { return startMs + position * 1000.0 / (nominalRate * speed); }
    double callback (std::int64_t position)
    {
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        auto late = jitterMs * unit (random);
        if (unit (random) < spikeChance)
            late += spikeMs * unit (random);
        const auto at = std::max (trueInstant ((double) position) + late, lastInstant + 0.05);
        lastInstant = at;
        return at;
    }
};
} // namespace

// Sample positions map to the instants they are played to a small fraction
// of a millisecond within a few seconds, whatever the device's real rate,
// the block size and the callbacks' lateness; a block held back by a loaded
// machine never pulls the learnt rate off, which would stretch or squeeze
// every LTC frame rendered meanwhile.
TEST (SampleClockDll, LearnsTheDevicesRateAndHoldsTheMappingUnderJitter)
{
    struct Case
    {
        const char* name;
        double nominalRate;
        double speed;
        double jitterMs;
        int blockSize;
        double spikeChance = 0.0;
        double spikeMs = 0.0;
    };

    const Case cases[] = {
        { "exact, no jitter", 48000, 1.0, 0.0, 512 },
        { "0.05 % slow, 1 ms jitter", 48000, 0.9995, 1.0, 256 },
        { "0.05 % fast, 1 ms jitter", 44100, 1.0005, 1.0, 1024 },
        { "100 ppm slow, 2 ms jitter, small blocks", 96000, 0.9999, 2.0, 64 },
        { "0.05 % slow, one block in fifty up to 20 ms late", 48000, 0.9995, 0.2, 256, 0.02, 20.0 },
        { "exact, one large block in fifty up to 40 ms late", 44100, 1.0, 0.5, 1024, 0.02, 40.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Device device { c.nominalRate, c.speed, c.jitterMs, c.spikeChance, c.spikeMs };
        SampleClockDll dll;
        dll.reset (0, device.callback (0), c.nominalRate);

        double worstAfterLock = 0.0;
        double worstRateAfterLock = 0.0;
        const auto blocks = (std::int64_t) (600.0 * c.nominalRate / c.blockSize); // ten minutes
        for (std::int64_t b = 1; b < blocks; ++b)
        {
            const auto position = b * c.blockSize;
            dll.update (position, device.callback (position));
            if (device.trueInstant ((double) position) - device.startMs > 5000.0)
            {
                const auto probe = (double) position + c.blockSize * 0.5;
                worstAfterLock = std::max (worstAfterLock, std::abs (dll.instantOf (probe) - device.trueInstant (probe)));
                worstRateAfterLock = std::max (worstRateAfterLock, std::abs (dll.sampleRate() / (c.nominalRate * c.speed) - 1.0));
            }
        }

        EXPECT_LT (worstAfterLock, c.jitterMs * 0.5 + 0.05);
        // A tenth of a sample in an LTC frame of 1600.
        EXPECT_LT (worstRateAfterLock, 1e-4);
        EXPECT_NEAR (dll.sampleRate() / (c.nominalRate * c.speed), 1.0, 5e-6);
        EXPECT_NEAR (dll.positionAt (dll.instantOf (12345.5)), 12345.5, 1e-6);
    }
}

// An overrun, a driver that slipped or a stalled callback puts the blocks
// from then on later than predicted: the mapping moves onto them within a
// window or two instead of slewing for seconds, and the learnt rate stays, so
// the LTC frames around the step keep their lengths.
TEST (SampleClockDll, AStepOfTheSampleClockMovesTheMappingNotTheRate)
{
    struct Case
    {
        const char* name;
        double lostMs;
    };
    const Case cases[] = {
        { "a few blocks lost", 20.0 },
        { "a stall", 200.0 },
        { "samples played twice", -10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Device device { 48000, 0.9995, 0.2 };
        SampleClockDll dll;
        dll.reset (0, device.callback (0), 48000);
        std::int64_t position = 0;
        for (; position < 48000 * 10; position += 256)
            dll.update (position, device.callback (position));
        const auto rateBefore = dll.sampleRate();

        device.startMs += c.lostMs;
        device.lastInstant = 0.0;
        const auto stepAt = position;
        for (; position < stepAt + 48000 / 2; position += 256)
            dll.update (position, device.callback (position));

        EXPECT_NEAR (dll.instantOf ((double) position), device.trueInstant ((double) position), 0.2);
        EXPECT_NEAR (dll.sampleRate() / rateBefore, 1.0, 1e-5);
    }
}
