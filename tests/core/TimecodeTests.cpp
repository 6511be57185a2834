/*
 * Tests the conversions between timecode labels, frame counters, real frames and milliseconds at
 * 24, 25, 29.97 drop-frame and 30 fps, along with the clock and log formatting. Table tests pin
 * chosen values. The day-property tests walk every label or counter of a whole day and cross-check
 * the functions against each other and against the small reference helpers here, which model
 * drop-frame labels directly on a 30-count counter. Failures collects mismatches so that a sweep
 * reports one total with up to five examples. ScopedTimeZone sets TZ for one case and then
 * restores it.
 */
#include "core/Timecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
constexpr FrameRate allRates[] { fps24, fps25, fps2997, fps30 };

// Drop-frame labels count 30 per second even though 29.97 frames play, so counters and labels use
// 30.
int countFps (FrameRate rate)
{
    return rate.dropFrame ? 30 : rate.fps;
}

std::string rateName (FrameRate rate)
{
    return formatRateLabel (rate).c_str();
}

// A counter is a dropped label at the first two counts of each minute (1800 counts) except every
// tenth minute (18000): 1800 and 1801 are dropped, 18000 is not.
bool isDroppedLabel (int counter)
{
    return counter % 1800 < 2 && counter % 18000 >= 2;
}

bool isValidLabel (int counter, FrameRate rate)
{
    return ! rate.dropFrame || ! isDroppedLabel (counter);
}

// Reference stepping: at 29.97 DF, 1799 goes to 1802, skipping both dropped labels.
int nextLabel (int counter, FrameRate rate)
{
    do
        ++counter;
    while (! isValidLabel (counter, rate));

    return counter;
}

// Hours are left unwrapped so that counters at or past 24:00:00 keep their position.
Timecode labelOf (int counter, int fps)
{
    // At 30 fps, counter 2592000 gives hours 24 rather than 0.
    return { static_cast<std::uint8_t> (counter / (fps * 3600)),
             static_cast<std::uint8_t> (counter / (fps * 60) % 60),
             static_cast<std::uint8_t> (counter / fps % 60),
             static_cast<std::uint8_t> (counter % fps) };
}

// Whole-day sweeps can fail at millions of points; one summary with a few
// examples says more than a flood of identical assertion messages.
struct Failures
{
    long count = 0;
    std::string examples;

    // Takes a callable so that the text is only built for the few kept examples.
    template <typename Describe>
    void add (Describe&& describe)
    {
        // The count keeps growing past five, so the reported total covers every failure.
        if (count++ < 5)
            examples += "\n  " + describe();
    }
};

// Consecutive ms windows: within a window every step is checked against the
// previous answer, so a skipped or repeated frame cannot go unnoticed.
template <typename Check>
void forEachSweepWindow (Check&& check)
{
    constexpr int minutesPerDay = 24 * 60;

    // Windows of 100 ms either side of each minute start, where drop-frame labels are skipped.
    // They include minute 1440, just past the end of the day, and the first window is clamped to
    // 0.
    for (int minute = 0; minute <= minutesPerDay; ++minute)
        check (std::max (0, minute * 60000 - 100), minute * 60000 + 100);

    // Then 50 ms windows every 9973 ms. The stride is not a whole number of frames at any of the
    // four rates, so the windows land at varied points within frames.
    for (int from = 0; from < millisecondsPerDay; from += 9973)
        check (from, from + 50);
}

struct ScopedTimeZone
{
    explicit ScopedTimeZone (const char* zone)
    {
        // Remembers whether TZ was set at all, so the destructor can unset it instead of leaving a
        // value behind.
        if (const char* old = std::getenv ("TZ"))
        {
            previous = old;
            hadPrevious = true;
        }

        setenv ("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local-time calls could keep the
        // previous zone.
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (hadPrevious)
            setenv ("TZ", previous.c_str(), 1);
        else
            unsetenv ("TZ");

        tzset();
    }

    std::string previous;
    bool hadPrevious = false;
};
} // namespace

TEST (TimecodeRates, RateCodesMapBothWaysAndUnknownCodesKeepTheRate)
{
    struct Case
    {
        int code;
        FrameRate rate;
    };

    const Case cases[] { { 0, fps24 }, { 1, fps25 }, { 2, fps2997 }, { 3, fps30 } };

    for (const auto& c : cases)
    {
        // Starts from a rate other than the expected one, so a pass shows that the call wrote the
        // rate.
        FrameRate decoded = c.code == 1 ? fps30 : fps25;
        EXPECT_TRUE (frameRateFromRateCode (c.code, decoded)) << c.code;
        EXPECT_EQ (decoded, c.rate) << c.code;
        EXPECT_EQ (rateCodeOf (c.rate), c.code) << c.code;
    }

    for (int code : { -1, 4, INT_MAX })
    {
        // An unknown code must return false and leave the passed rate as it was.
        FrameRate kept = fps2997;
        EXPECT_FALSE (frameRateFromRateCode (code, kept)) << code;
        EXPECT_EQ (kept, fps2997) << code;
    }
}

TEST (TimecodeRates, LabelsAndPeriods)
{
    struct Case
    {
        FrameRate rate;
        const char* label;
        const char* dropFlag;
        double periodRate;
    };

    const Case cases[] {
        { fps24, "24FPS", "False", 24.0 },
        { fps25, "25FPS", "False", 25.0 },
        { fps2997, "29.97FPS DF", "True", 29.97 },
        { fps30, "30FPS", "False", 30.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (formatRateLabel (c.rate).view(), c.label);
        EXPECT_STREQ (formatDropFlag (c.rate.dropFrame), c.dropFlag);
        EXPECT_DOUBLE_EQ (framePeriodRate (c.rate), c.periodRate) << c.label;
    }
}

TEST (TimecodeConversions, MillisecondsOfLabels)
{
    struct Case
    {
        Timecode timecode;
        FrameRate rate;
        int ms;
    };

    // Milliseconds are truncated: one second plus one frame at 24 fps is 1041.67 ms, giving 1041.
    // Drop-frame 00:01:00;02 is counter 1802 but real frame 1800, and 1800 * 1001 / 30 = 60060.
    const Case cases[] {
        { { 0, 0, 1, 1 }, fps24, 1041 },
        { { 0, 0, 0, 23 }, fps24, 958 },
        { { 0, 0, 0, 24 }, fps25, 960 },
        { { 0, 0, 0, 29 }, fps30, 966 },
        { { 23, 59, 59, 24 }, fps25, 86'399'960 },
        // Drop-frame positions follow real frames, not labels.
        { { 0, 1, 0, 2 }, fps2997, 60'060 },
        { { 0, 10, 0, 0 }, fps2997, 599'999 },
        { { 1, 0, 0, 0 }, fps2997, 3'599'996 },
        { { 23, 59, 59, 29 }, fps2997, 86'399'880 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (millisecondsOf (c.timecode, c.rate), c.ms) << formatTimecode (c.timecode).view() << " at " << rateName (c.rate);
}

TEST (TimecodeConversions, FrameCountFromMilliseconds)
{
    struct Case
    {
        int ms;
        FrameRate rate;
        int count;
        const char* shown;
    };

    // The count rounds to the nearest frame, and negative input gives 0: 999 ms at 25 fps is
    // 24.975 frames, so the count is 25, shown as one second.
    const Case cases[] {
        { 0, fps25, 0, "00:00:00.00" },
        { 19, fps25, 0, "00:00:00.00" },
        { 20, fps25, 1, "00:00:00.01" }, // exactly half a frame rounds up
        { 999, fps25, 25, "00:00:01.00" },
        { 1041, fps24, 25, "00:00:01.01" },
        { -1, fps25, 0, "00:00:00.00" },
        { 60'060, fps2997, 1802, "00:01:00.02" },
        { 600'000, fps2997, 18'000, "00:10:00.00" },
        { 86'399'999, fps30, 2'592'000, "00:00:00.00" }, // nearest frame is the next day's first
    };

    for (const auto& c : cases)
    {
        const int count = frameCountFromMilliseconds (c.ms, c.rate);
        EXPECT_EQ (count, c.count) << c.ms << " ms at " << rateName (c.rate);
        // The count is shown through splitFrameCount at the counting rate, which wraps hours at a
        // day; that is why the last case reads 00:00:00.00.
        EXPECT_EQ (formatTimecode (splitFrameCount (count, countFps (c.rate))).view(), c.shown) << c.ms << " ms at " << rateName (c.rate);
    }
}

TEST (TimecodeConversions, SplitFrameCount)
{
    struct Case
    {
        int count;
        int fps;
        Timecode expected;
    };

    // Negative counts, even INT_MIN, come out as zero.
    const Case cases[] {
        { 0, 25, { 0, 0, 0, 0 } },
        { 90'000, 25, { 1, 0, 0, 0 } },
        { 2'591'999, 30, { 23, 59, 59, 29 } },
        { 2'592'000, 30, { 0, 0, 0, 0 } }, // hours wrap at a day
        { 2'592'000 + 1800 + 2, 30, { 0, 1, 0, 2 } },
        { -1, 25, { 0, 0, 0, 0 } },
        { INT_MIN, 30, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (splitFrameCount (c.count, c.fps), c.expected) << c.count << " at " << c.fps;
}

TEST (TimecodeConversions, SkipDroppedLabelsCases)
{
    struct Case
    {
        int counter;
        int expected;
    };

    // Dropped counters move up to the first valid one; counters at multiples of 18000, and
    // counters already valid, stay as they are.
    const Case cases[] {
        { 0, 0 },
        { 1, 1 },
        { 2, 2 },
        { 1799, 1799 },
        { 1800, 1802 },
        { 1801, 1802 },
        { 1802, 1802 },
        { 18'000, 18'000 },
        { 18'001, 18'001 },
        { 19'800, 19'802 },
        { 36'000, 36'000 },
        { 36'001, 36'001 },
        { 37'801, 37'802 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (skipDroppedLabels (c.counter), c.expected) << c.counter;
}

TEST (TimecodeFormatting, FormatClockInEveryMode)
{
    struct Case
    {
        int ms;
        ClockMode mode;
        FrameRate rate;
        const char* expected;
    };

    constexpr int h = 3'600'000;

    // Timecode mode shows the nearest frame: 456 ms at 25 fps is 11.4 frames, so frame 11, and 999
    // ms rounds up to a whole second. The hundredths and milliseconds modes cut the fraction off.
    const Case cases[] {
        { 3'723'456, ClockMode::timecode, fps25, "01:02:03.11" },
        { 3'723'456, ClockMode::hundredths, fps25, "01:02:03.45" },
        { 3'723'456, ClockMode::milliseconds, fps25, "01:02:03.456" },
        { 3'723'456, ClockMode::seconds, fps25, "01:02:03" },
        { 999, ClockMode::timecode, fps25, "00:00:01.00" },
        { 60'060, ClockMode::timecode, fps2997, "00:01:00.02" },
        { 5, ClockMode::milliseconds, fps25, "00:00:00.005" },
        { -40, ClockMode::timecode, fps25, "00:00:00.00" },
        // Past a day the clock keeps counting hours instead of wrapping.
        { 25 * h, ClockMode::timecode, fps25, "25:00:00.00" },
        // A drop-frame day of labels is 86.4 ms shorter than a real day: at 24 h
        // of real time the labels are 2.6 frames past 24:00:00.00.
        { 24 * h, ClockMode::timecode, fps2997, "24:00:00.03" },
        { 10 * 60'000, ClockMode::timecode, fps2997, "00:10:00.00" },
        { 100 * h, ClockMode::timecode, fps24, "100:00:00.00" },
        { 100 * h + 1, ClockMode::hundredths, fps25, "100:00:00.00" },
        { 100 * h + 61'001, ClockMode::seconds, fps25, "100:01:01" },
        // The widest values an int position can produce still fit.
        { INT_MAX, ClockMode::timecode, fps30, "596:31:23.19" },
        { INT_MAX, ClockMode::milliseconds, fps30, "596:31:23.647" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatClock (c.ms, c.mode, c.rate).view(), c.expected) << c.ms << " ms, mode " << static_cast<int> (c.mode) << " at " << rateName (c.rate);
}

TEST (TimecodeFormatting, FormatTimecodeFitsTheWidestFields)
{
    // Fields below 10 get a leading zero, and the 255 case shows that a field wider than two
    // digits is printed in full.
    EXPECT_EQ (formatTimecode ({ 1, 2, 3, 4 }).view(), "01:02:03.04");
    EXPECT_EQ (formatTimecode ({ 255, 255, 255, 255 }).view(), "255:255:255.255");
}

TEST (TimecodeFormatting, FormatLogTimeUsesLocalTimeOfDay)
{
    struct Case
    {
        const char* zone;
        std::int64_t wallClockMs;
        const char* expected;
    };

    // 1'700'000'000 s is 2023-11-14 22:13:20 UTC.
    const Case cases[] {
        { "UTC0", 1'700'000'000'123, "22:13:20.123" },
        { "IST-5:30", 1'700'000'000'123, "03:43:20.123" },
        { "EST5", 1'700'000'000'007, "17:13:20.007" },
        { "UTC0", -1, "23:59:59.999" }, // before the epoch the millisecond part stays positive
    };

    // Each case sets its own zone, so the same instant reads 22:13 in UTC0 and 03:43 in IST-5:30;
    // in a POSIX TZ string, a negative offset means east of UTC.
    for (const auto& c : cases)
    {
        const ScopedTimeZone zone { c.zone };
        EXPECT_EQ (formatLogTime (c.wallClockMs).view(), c.expected) << c.zone << ' ' << c.wallClockMs;
    }
}

TEST (TimecodeDayProperties, EveryLabelOfTheDayRoundTripsThroughMilliseconds)
{
    for (const auto rate : allRates)
    {
        const int fps = countFps (rate);
        Failures roundTrip, split, order;
        int counter = 0;
        int realFrame = 0;
        int previousMs = -1;

        // Walks every label of the day in order. counter counts every label, dropped ones
        // included, because continue still runs the for-increment; realFrame counts only the
        // labels that are played.
        for (int hh = 0; hh < 24; ++hh)
            for (int mm = 0; mm < 60; ++mm)
                for (int ss = 0; ss < 60; ++ss)
                    for (int ff = 0; ff < fps; ++ff, ++counter)
                    {
                        // Drop-frame skips frames 0 and 1 at second 0 of each minute that is not a
                        // multiple of ten.
                        if (rate.dropFrame && ss == 0 && ff < 2 && mm % 10 != 0)
                            continue;

                        const Timecode label { static_cast<std::uint8_t> (hh), static_cast<std::uint8_t> (mm),
                                               static_cast<std::uint8_t> (ss), static_cast<std::uint8_t> (ff) };
                        const auto text = [&]
                        { return std::string (formatTimecode (label).view()); };

                        // A label must map to its counter both ways, and at drop-frame its counter
                        // must convert to the number of labels actually played before it.
                        if (frameCountOf (label, fps) != counter || splitFrameCount (counter, fps) != label || (rate.dropFrame && realFramesOfCount (counter) != realFrame))
                            split.add ([&]
                                       { return text() + " count " + std::to_string (counter); });

                        const int ms = millisecondsOf (label, rate);

                        // Milliseconds must rise strictly from one label to the next; two labels
                        // truncating to the same ms would break the round trip.
                        if (ms <= previousMs)
                            order.add ([&]
                                       { return text() + " at " + std::to_string (ms) + " ms, previous label at " + std::to_string (previousMs); });

                        if (const int back = frameCountFromMilliseconds (ms, rate); back != counter)
                            roundTrip.add ([&]
                                           { return text() + " (count " + std::to_string (counter) + ") -> " + std::to_string (ms) + " ms -> count " + std::to_string (back); });

                        previousMs = ms;
                        ++realFrame;
                    }

        EXPECT_EQ (split.count, 0) << rateName (rate) << split.examples;
        EXPECT_EQ (order.count, 0) << rateName (rate) << order.examples;
        EXPECT_EQ (roundTrip.count, 0) << rateName (rate) << roundTrip.examples;
    }
}

TEST (TimecodeDayProperties, SkipDroppedLabelsGivesTheFirstValidLabelAtOrAfter)
{
    Failures failures;

    // Covers one day of 30-count counters and checks skipDroppedLabels against the nextLabel
    // reference for each one.
    for (int counter = 0; counter < 30 * 86'400; ++counter)
    {
        const int skipped = skipDroppedLabels (counter);
        const int expected = isDroppedLabel (counter) ? nextLabel (counter, fps2997) : counter;

        if (skipped != expected)
            failures.add ([&]
                          { return std::to_string (counter) + " -> " + std::to_string (skipped); });
    }

    EXPECT_EQ (failures.count, 0) << failures.examples;
}

TEST (TimecodeDayProperties, RealFramesAndLabelsMapBothWaysAndCountOneByOne)
{
    for (const auto rate : { fps25, fps2997 })
    {
        Failures failures;
        int label = 0;

        // real runs over a day of played frames while label moves one valid label per step. So
        // counterOfRealFrame must land exactly on the next label each time, and realFrameOf must
        // undo it.
        for (std::int64_t real = 0; real < 30 * 86'400; ++real)
        {
            const int counter = counterOfRealFrame (real, rate.dropFrame);
            if (counter != label || realFrameOf (counter, rate.dropFrame) != real)
                failures.add ([&]
                              { return std::to_string (real) + " -> " + std::to_string (counter); });
            label = nextLabel (label, rate);
        }

        EXPECT_EQ (failures.count, 0) << rateName (rate) << failures.examples;
        EXPECT_EQ (counterOfRealFrame (-3, rate.dropFrame), -3) << "before midnight, the index itself";
    }
}

TEST (TimecodeDayProperties, FrameCounterAtOrAfterAdvancesOneFrameAtATime)
{
    for (const auto rate : allRates)
    {
        Failures failures;
        // The very first millisecond must land on frame 0, starting at 0.
        EXPECT_EQ (frameCounterAtOrAfter (0, rate), (FrameStart { 0, 0 })) << rateName (rate);

        forEachSweepWindow ([&] (int from, int to)
                            {
            // previous starts as the answer for from, and the ms > from checks below keep that
            // first step from being compared with itself.
            FrameStart previous = frameCounterAtOrAfter (from, rate);

            for (int ms = from; ms <= to; ++ms)
            {
                const auto found = frameCounterAtOrAfter (ms, rate);
                std::string why;

                // Four rules, checked in turn: the frame never starts before ms; it is a valid
                // label; the answer stays the same while the previous frame has not yet started;
                // and once it has started, the answer is the very next label.
                if (found.startMs < ms)
                    why = "starts before ms";
                else if (! isValidLabel (found.counter, rate))
                    why = "is a dropped label";
                else if (ms > from && previous.startMs >= ms && found != previous)
                    why = "skips frame " + std::to_string (previous.counter) + " that starts at " + std::to_string (previous.startMs);
                else if (ms > from && previous.startMs < ms && found.counter != nextLabel (previous.counter, rate))
                    why = "is not the frame after " + std::to_string (previous.counter) + " (which started at " + std::to_string (previous.startMs) + ")";

                if (! why.empty())
                    failures.add ([&] { return std::to_string (ms) + " ms -> counter " + std::to_string (found.counter) + " at " + std::to_string (found.startMs) + " ms " + why; });

                previous = found;
            } });

        EXPECT_EQ (failures.count, 0) << rateName (rate) << failures.examples;
    }
}

TEST (TimecodeDayProperties, FrameCounterAtOrAfterStartsWhereMillisecondsOfPutsTheLabel)
{
    for (const auto rate : allRates)
    {
        const int fps = countFps (rate);
        Failures failures;

        forEachSweepWindow ([&] (int from, int to)
                            {
            for (int ms = from; ms <= to; ++ms)
            {
                const auto found = frameCounterAtOrAfter (ms, rate);
                // labelOf leaves hours unwrapped, so counters found past the end of the day, in
                // the window around minute 1440, are compared at their true position.
                const int labelMs = millisecondsOf (labelOf (found.counter, fps), rate);

                if (found.startMs != labelMs)
                    failures.add ([&] { return std::to_string (ms) + " ms -> counter " + std::to_string (found.counter) + " starting at "
                                               + std::to_string (found.startMs) + " ms, but its label is at " + std::to_string (labelMs) + " ms"; });
            } });

        EXPECT_EQ (failures.count, 0) << rateName (rate) << failures.examples;
    }
}
