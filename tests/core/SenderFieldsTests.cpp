/*
 * Table tests for the sender's offset-field parser, which turns the text of one field into signed
 * milliseconds or no value, and for the Art-Net address check.
 */
#include <gtest/gtest.h>

#include "core/SenderFields.h"

TEST (SenderOffset, FieldRules)
{
    using F = OffsetField;
    struct Case
    {
        const char* name;
        F field;
        const char* text;
        int displayMode;
        int fps;
        std::optional<int> ms;
    };

    // Sub-second values count frames, hundredths or milliseconds according to the display mode.
    // Frames at 30 fps round to the nearest millisecond: 29 * 1000 / 30 = 966.7 gives 967. Each
    // field refuses the first value past its range, and a leading space and a trailing 's' are
    // accepted.
    const Case cases[] = {
        { "framesAt25", F::subSecond, "24", 0, 25, 960 },
        { "frames25Refused", F::subSecond, "25", 0, 25, std::nullopt },
        { "negativeFrames", F::subSecond, "-24", 0, 25, -960 },
        { "framesAt30", F::subSecond, "29", 0, 30, 967 },
        { "hundredths", F::subSecond, "99", 1, 25, 990 },
        { "hundredthsRefused", F::subSecond, "100", 1, 25, std::nullopt },
        { "milliseconds", F::subSecond, "-999", 2, 25, -999 },
        { "millisecondsRefused", F::subSecond, "1000", 3, 25, std::nullopt },
        { "hours", F::hours, "-23", 0, 25, -23 * 3'600'000 },
        { "hours24Refused", F::hours, "24", 0, 25, std::nullopt },
        { "minutesLow", F::minutes, "-59", 0, 25, -59 * 60'000 },
        { "minutes60Refused", F::minutes, "60", 0, 25, std::nullopt },
        { "seconds", F::seconds, " 59s", 0, 25, 59'000 },
        { "textRefused", F::seconds, "ten", 0, 25, std::nullopt },
        { "emptyRefused", F::minutes, "", 0, 25, std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (offsetFieldMs (c.field, c.text, c.displayMode, c.fps), c.ms);
    }
}

TEST (SenderArtNetAddress, DottedQuadsOnly)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // Only four decimal parts from 0 to 255 pass, with no leading zero, no spaces and no extra
    // dots.
    const Case cases[] = {
        { "127.0.0.1", true },
        { "0.0.0.0", true },
        { "255.255.255.255", true },
        { "10.0.0", false },
        { "10.0.0.01", false },
        { "10.0.0.256", false },
        { "10.0.0.1.", false },
        { "10..0.1", false },
        { "a.b.c.d", false },
        { "1.2.3.1000", false },
        { " 1.2.3.4", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidArtNetAddress (c.text), c.valid) << c.text;
}
