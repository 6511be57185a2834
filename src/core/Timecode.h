#pragma once

#include <cstdint>
#include <string_view>

// Timecode values, frame rates, frame counts, positions and their text forms.
// Every function here is pure: no state, no allocation, no locks, no failure,
// so the audio thread, the sender thread and the plug-in may all call them.
// Integer division truncates toward zero; "round" is half away from zero.

struct Timecode
{
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t frames = 0;

    friend bool operator== (const Timecode&, const Timecode&) = default;
};

struct FrameRate
{
    int fps = 25;
    bool dropFrame = false; // true only together with fps 30 (29.97 drop-frame)

    friend bool operator== (const FrameRate&, const FrameRate&) = default;
};

enum class ClockMode : int
{
    timecode = 0,
    hundredths = 1,
    milliseconds = 2,
    seconds = 3
};

// Fixed-size text so that formatting never allocates.
struct TimecodeText
{
    char chars[32] {};

    const char* c_str() const noexcept { return chars; }
    std::string_view view() const noexcept { return chars; }

    friend bool operator== (const TimecodeText& t, std::string_view s) noexcept { return t.view() == s; }
};

struct FrameStart
{
    int counter = 0;
    int startMs = 0;

    friend bool operator== (const FrameStart&, const FrameStart&) = default;
};

constexpr FrameRate fps24 { 24, false };
constexpr FrameRate fps25 { 25, false };
constexpr FrameRate fps2997 { 30, true };
constexpr FrameRate fps30 { 30, false };

constexpr int millisecondsPerDay = 86'400'000;

int rateCodeOf (FrameRate rate) noexcept;

// Codes outside 0-3 are not mapped: returns false and leaves `rate` untouched,
// so the caller keeps its previous rate.
bool frameRateFromRateCode (int code, FrameRate& rate) noexcept;

double framePeriodRate (FrameRate rate) noexcept;
int frameCountOf (Timecode timecode, int fps) noexcept;
int millisecondsOf (Timecode timecode, FrameRate rate) noexcept;
int realFramesOfCount (int n) noexcept;
// Real frames since 00:00:00:00 of a label counter: drop-frame counters skip labels.
std::int64_t realFrameOf (int counter, bool dropFrame) noexcept;
// The label counter of a real frame; real frames before 00:00:00:00 keep their index.
int counterOfRealFrame (std::int64_t realFrame, bool dropFrame) noexcept;
Timecode splitFrameCount (int n, int fps) noexcept;
int skipDroppedLabels (int counter) noexcept;
int frameCountFromMilliseconds (int ms, FrameRate rate) noexcept;
FrameStart frameCounterAtOrAfter (int ms, FrameRate rate) noexcept;

TimecodeText formatTimecode (Timecode timecode) noexcept;
TimecodeText formatClock (int ms, ClockMode mode, FrameRate rate) noexcept;
TimecodeText formatLogTime (std::int64_t wallClockMs) noexcept;
TimecodeText formatRateLabel (FrameRate rate) noexcept;
const char* formatDropFlag (bool dropFrame) noexcept;
