/*
 * Times the core timecode conversions (milliseconds to frame counts, labels to milliseconds, and
 * clock formatting) at 25 fps and 29.97 drop-frame. Each benchmark cycles through 1024 inputs
 * prepared before timing begins, and names its result with the rate.
 */
#include "core/Timecode.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

namespace
{
// Inputs are prepared outside the timed loop and spread over the day by a
// prime stride, so successive calls land on different frames, minutes and
// ten-minute blocks while the loop itself costs only an index step.
constexpr std::size_t inputCount = 1024;

std::array<int, inputCount> makePositions()
{
    std::array<int, inputCount> positions {};

    for (std::size_t i = 0; i < inputCount; ++i)
        positions[i] = static_cast<int> ((i * 84'377) % millisecondsPerDay);

    return positions;
}

std::array<Timecode, inputCount> makeLabels (FrameRate rate)
{
    // Drop-frame labels are counted at the nominal 30 frames per second.
    const int fps = rate.dropFrame ? 30 : rate.fps;
    std::array<Timecode, inputCount> labels {};

    for (std::size_t i = 0; i < inputCount; ++i)
        labels[i] = splitFrameCount (skipDroppedLabels (static_cast<int> ((i * 2'531) % static_cast<std::size_t> (fps * 86'400))), fps);

    return labels;
}

FrameRate rateArg (const benchmark::State& state) noexcept
{
    // Any nonzero argument selects 29.97 drop-frame.
    return state.range (0) != 0 ? fps2997 : fps25;
}

void setRateLabel (benchmark::State& state)
{
    // This is called after the timed loop, so the formatting of the label is not measured.
    state.SetLabel (formatRateLabel (rateArg (state)).c_str());
}

void BM_MillisecondsOf (benchmark::State& state)
{
    const auto rate = rateArg (state);
    const auto labels = makeLabels (rate);
    std::size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (millisecondsOf (labels[i], rate));
        i = (i + 1) % inputCount;
    }

    setRateLabel (state);
}

void BM_FrameCountFromMilliseconds (benchmark::State& state)
{
    const auto rate = rateArg (state);
    const auto positions = makePositions();
    std::size_t i = 0;

    for (auto _ : state)
    {
        const int ms = positions[i];
        benchmark::DoNotOptimize (frameCountFromMilliseconds (ms, rate));
        i = (i + 1) % inputCount;
    }

    setRateLabel (state);
}

void BM_FrameCounterAtOrAfter (benchmark::State& state)
{
    const auto rate = rateArg (state);
    const auto positions = makePositions();
    std::size_t i = 0;

    for (auto _ : state)
    {
        const int ms = positions[i];
        benchmark::DoNotOptimize (frameCounterAtOrAfter (ms, rate));
        i = (i + 1) % inputCount;
    }

    setRateLabel (state);
}

void BM_FormatClockTimecode (benchmark::State& state)
{
    const auto rate = rateArg (state);
    const auto positions = makePositions();
    std::size_t i = 0;

    for (auto _ : state)
    {
        const int ms = positions[i];
        // The string is kept in a local and passed to DoNotOptimize, so building it stays inside
        // the timed work.
        auto text = formatClock (ms, ClockMode::timecode, rate);
        benchmark::DoNotOptimize (text);
        i = (i + 1) % inputCount;
    }

    setRateLabel (state);
}
} // namespace

// Argument 0 runs at 25 fps, 1 at 29.97 drop-frame.
BENCHMARK (BM_MillisecondsOf)->Arg (0)->Arg (1);
BENCHMARK (BM_FrameCountFromMilliseconds)->Arg (0)->Arg (1);
BENCHMARK (BM_FrameCounterAtOrAfter)->Arg (0)->Arg (1);
BENCHMARK (BM_FormatClockTimecode)->Arg (0)->Arg (1);
