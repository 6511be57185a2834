#include "Timecode.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
// Drop-frame labels are counted at 30 per second although only 29.97 real
// frames pass; the dropped labels repeat in a ten-minute cycle.
constexpr int countsPerMinute = 1800;
constexpr int countsPerTenMinutes = 18000;

// Out-of-range results wrap (well defined since C++20) instead of being
// undefined signed overflow; only absurd rates or positions reach this.
int toInt (std::int64_t value) noexcept
{
    return static_cast<int> (value);
}

// A double outside the int range cannot be converted without undefined
// behaviour, so it saturates.
int truncToInt (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    if (value <= static_cast<double> (INT_MIN))
        return INT_MIN;

    if (value >= static_cast<double> (INT_MAX))
        return INT_MAX;

    return static_cast<int> (value);
}

struct ClockFields
{
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
};

ClockFields splitCount (int n, int fps) noexcept
{
    ClockFields f;

    if (n < 0 || fps <= 0)
        return f;

    f.frames = n % fps;
    f.seconds = (n / fps) % 60;
    f.minutes = (n / 60 / fps) % 60;
    f.hours = toInt (n / (std::int64_t { fps } * 3600));
    return f;
}

template <typename... Args>
TimecodeText formatText (const char* format, Args... args) noexcept
{
    TimecodeText text;
    // The fields callers pass are bounded well below the buffer size; if
    // that ever changed, snprintf truncates rather than overflowing.
    if (std::snprintf (text.chars, sizeof (text.chars), format, args...) < 0)
        text.chars[0] = 0;
    return text;
}
} // namespace

int rateCodeOf (FrameRate rate) noexcept
{
    // Measured LTC rates can be any integer; anything that is not one of the
    // four real rates maps to the nearest real rate at or below it, with
    // everything under 25 treated as 24.
    if (rate.fps >= 30)
        return rate.dropFrame ? 2 : 3;

    if (rate.fps >= 25)
        return 1;

    return 0;
}

bool frameRateFromRateCode (int code, FrameRate& rate) noexcept
{
    switch (code)
    {
        case 0:
            rate = fps24;
            return true;
        case 1:
            rate = fps25;
            return true;
        case 2:
            rate = fps2997;
            return true;
        case 3:
            rate = fps30;
            return true;
        default:
            return false;
    }
}

double framePeriodRate (FrameRate rate) noexcept
{
    return rate.dropFrame ? 29.97 : static_cast<double> (rate.fps);
}

int frameCountOf (Timecode timecode, int fps) noexcept
{
    const std::int64_t f = fps;
    return toInt (f * 3600 * timecode.hours + f * 60 * timecode.minutes + f * timecode.seconds + timecode.frames);
}

int millisecondsOf (Timecode timecode, FrameRate rate) noexcept
{
    if (rate.dropFrame)
    {
        const int n = frameCountOf (timecode, 30);
        return truncToInt (realFramesOfCount (n) * 1001.0 / 30.0);
    }

    const int wholeSeconds = timecode.hours * 3600 + timecode.minutes * 60 + timecode.seconds;
    const int frameMs = rate.fps > 0 ? truncToInt (timecode.frames * (1000.0 / rate.fps)) : 0;
    return wholeSeconds * 1000 + frameMs;
}

int realFramesOfCount (int n) noexcept
{
    return n + 2 * (n / countsPerTenMinutes) - 2 * (n / countsPerMinute);
}

std::int64_t realFrameOf (int counter, bool dropFrame) noexcept
{
    return dropFrame ? (std::int64_t) realFramesOfCount (counter) : (std::int64_t) counter;
}

Timecode splitFrameCount (int n, int fps) noexcept
{
    const auto f = splitCount (n, fps);
    return { static_cast<std::uint8_t> (f.hours % 24),
             static_cast<std::uint8_t> (f.minutes),
             static_cast<std::uint8_t> (f.seconds),
             static_cast<std::uint8_t> (f.frames) };
}

int skipDroppedLabels (int counter) noexcept
{
    if (counter % countsPerMinute == 1 && counter % countsPerTenMinutes != 1)
        return counter + 1;

    if (counter % countsPerMinute == 0 && counter % countsPerTenMinutes != 0)
        return counter + 2;

    return counter;
}

// Ten minutes of drop-frame labels hold 17982 real frames; the first two
// labels of every minute but the tenth are skipped.
int labelOfRealFrame (std::int64_t r) noexcept
{
    const std::int64_t j = r % 17982;
    return toInt (countsPerTenMinutes * (r / 17982) + j + 2 * ((j - 2) / 1798));
}

int counterOfRealFrame (std::int64_t realFrame, bool dropFrame) noexcept
{
    return dropFrame && realFrame > 0 ? labelOfRealFrame (realFrame) : toInt (realFrame);
}

int frameCountFromMilliseconds (int ms, FrameRate rate) noexcept
{
    if (rate.dropFrame)
        return labelOfRealFrame (static_cast<std::int64_t> (std::round (ms * 30.0 / 1001)));

    const auto partialFrames = std::round ((ms % 1000) * static_cast<double> (rate.fps) / 1000.0);
    return toInt (std::int64_t { rate.fps } * (ms / 1000) + static_cast<std::int64_t> (partialFrames));
}

FrameStart frameCounterAtOrAfter (int ms, FrameRate rate) noexcept
{
    FrameStart start;

    if (rate.dropFrame)
    {
        const std::int64_t x = std::int64_t { ms } * 30;
        const std::int64_t r = x >= 0 ? (x + 1000) / 1001 : x / 1001; // ceil (ms * 30 / 1001)
        start.counter = labelOfRealFrame (r);
        start.startMs = toInt (r * 1001 / 30);
        return start;
    }

    if (rate.fps <= 0)
    {
        start.startMs = ms;
        return start;
    }

    start.counter = truncToInt (std::ceil (ms * static_cast<double> (rate.fps) / 1000.0));
    start.startMs = truncToInt (start.counter * 1000.0 / rate.fps);
    return start;
}

TimecodeText formatTimecode (Timecode timecode) noexcept
{
    return formatText ("%02d:%02d:%02d.%02d", int { timecode.hours }, int { timecode.minutes }, int { timecode.seconds }, int { timecode.frames });
}

TimecodeText formatClock (int ms, ClockMode mode, FrameRate rate) noexcept
{
    switch (mode)
    {
        case ClockMode::timecode:
        {
            const int fps = rate.dropFrame ? 30 : rate.fps;
            const auto f = splitCount (frameCountFromMilliseconds (ms, rate), fps);
            return formatText ("%02d:%02d:%02d.%02d", f.hours, f.minutes, f.seconds, f.frames);
        }

        case ClockMode::hundredths:
        case ClockMode::milliseconds:
        case ClockMode::seconds:
        {
            const int hours = ms / 3600000;
            const int minutes = ms / 60000 - hours * 60;
            const int seconds = ms / 1000 - (ms / 60000) * 60;

            if (mode == ClockMode::hundredths)
                return formatText ("%02d:%02d:%02d.%02d", hours, minutes, seconds, (ms % 1000) / 10);

            if (mode == ClockMode::milliseconds)
                return formatText ("%02d:%02d:%02d.%03d", hours, minutes, seconds, ms % 1000);

            return formatText ("%02d:%02d:%02d", hours, minutes, seconds);
        }
    }

    return {};
}

TimecodeText formatLogTime (std::int64_t wallClockMs) noexcept
{
    // Floor division keeps the millisecond part in 0-999 for instants before
    // the epoch as well.
    std::int64_t secondsSinceEpoch = wallClockMs / 1000;
    int millis = static_cast<int> (wallClockMs % 1000);

    if (millis < 0)
    {
        millis += 1000;
        --secondsSinceEpoch;
    }

    const auto t = static_cast<std::time_t> (secondsSinceEpoch);
    std::tm local {};

    if (localtime_r (&t, &local) == nullptr)
        local = std::tm {};

    return formatText ("%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
}

TimecodeText formatRateLabel (FrameRate rate) noexcept
{
    if (rate.dropFrame)
        return formatText ("%s", "29.97FPS DF");

    return formatText ("%dFPS", rate.fps);
}

const char* formatDropFlag (bool dropFrame) noexcept
{
    return dropFrame ? "True" : "False";
}
