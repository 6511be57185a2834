/*
 * Checks how Settings::read turns a settings file into width, height, last file and colour mode,
 * and that write produces a file that read gives back unchanged. The read cases run from a table
 * through one temporary file that each case overwrites, so the cases share nothing but that path.
 * The write tests check the exact framework XML layout, that a good write leaves only the target
 * file, and that a failed write leaves the earlier file as it was.
 */
#include <gtest/gtest.h>

#include "app/Settings.h"
#include "support/TempFolder.h"

namespace
{
// One row per settings text, with the fields read should return: an empty lastFile and a zero
// colour mode where the XML lists none.
struct ReadCase
{
    const char* name;
    const char* xml;
    int width;
    int height;
    const char* lastFile;
    int colourMode;
};

// The width floor is 1236, so 800, 1236 and unreadable text (which reads as 0) all come back as
// 1236, while 1237 and up are kept. A height below 300, or none at all, comes back as 300. The
// colour mode is taken as written, even 9.
const ReadCase readCases[] = {
    { "narrowWidthRisesToFloor", R"(<Config width="800" height="700" lastFile="/a/b.orvmv" fullScreenColorMode="1"/>)", 1236, 700, "/a/b.orvmv", 1 },
    { "widthAtFloorKept", R"(<Config width="1237" height="301"/>)", 1237, 301, "", 0 },
    { "widthJustBelowFloor", R"(<Config width="1236" height="300"/>)", 1236, 300, "", 0 },
    { "missingHeightIs300", R"(<Config width="2000" lastFile="x.orvmv"/>)", 2000, 300, "x.orvmv", 0 },
    { "lowHeightIs300", R"(<Config width="2000" height="100"/>)", 2000, 300, "", 0 },
    { "largeSizeKept", R"(<Config width="2000" height="900"/>)", 2000, 900, "", 0 },
    { "nonNumericReadsAsZero", R"(<Config width="wide" height="tall"/>)", 1236, 300, "", 0 },
    { "colourModeOutsideRangeKept", R"(<Config width="1300" height="400" fullScreenColorMode="9"/>)", 1300, 400, "", 9 },
};
} // namespace

TEST (Settings, ReadRules)
{
    TempFolder temp;
    const auto file = temp.child ("settings.orvs");

    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.xml));

        const auto settings = Settings::read (file);
        ASSERT_TRUE (settings.has_value());
        EXPECT_EQ (settings->width, c.width);
        EXPECT_EQ (settings->height, c.height);
        EXPECT_EQ (settings->lastFile, juce::String (c.lastFile));
        EXPECT_EQ (settings->fullScreenColorMode, c.colourMode);
    }
}

TEST (Settings, UnusableFilesGiveNothing)
{
    TempFolder temp;
    const auto file = temp.child ("settings.orvs");

    EXPECT_FALSE (Settings::read (file).has_value()) << "missing file";

    // An empty file, text that is not XML, and XML whose root is not Config each give no settings,
    // just as a missing file does.
    for (const char* text : { "", "not xml at all", R"(<Settings width="2000" height="900"/>)" })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (Settings::read (file).has_value());
    }
}

TEST (Settings, WriteReadRoundTripInFrameworkFormat)
{
    TempFolder temp;
    const auto file = temp.child ("settings.orvs");

    Settings written;
    written.width = 1500;
    written.height = 720;
    written.lastFile = "/home/op/Documents/ORVIX/Mirevo/a very long show name that wraps.orvmv";
    written.fullScreenColorMode = 3;
    ASSERT_TRUE (written.write (file));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Config width=\"1500\" height=\"720\""));
    // The long lastFile path pushes the attribute list past the wrap width, so the last attribute
    // lands on its own indented line.
    EXPECT_TRUE (text.contains ("\r\n        fullScreenColorMode=\"3\"/>")) << "long attribute lists wrap at 60 columns";
    EXPECT_TRUE (text.endsWith ("/>\r\n"));

    const auto read = Settings::read (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->width, 1500);
    EXPECT_EQ (read->height, 720);
    EXPECT_EQ (read->lastFile, written.lastFile);
    EXPECT_EQ (read->fullScreenColorMode, 3);

    // Nothing but the settings file is left beside it.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (Settings, FailedWriteKeepsTheOldFile)
{
    TempFolder temp;

    // The name leaves no room for the temporary file's longer name beside it,
    // so the write fails before the target is touched (even for root).
    const auto file = temp.child (juce::String::repeatedString ("s", 245) + ".orvs");

    // The first file is written straight through a stream rather than with write, so the old
    // content exists without depending on the call under test.
    Settings first;
    first.width = 1400;
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out << first.toXml()->toString();
    }
    const auto before = file.loadFileAsString();

    Settings second;
    second.width = 1900;
    EXPECT_FALSE (second.write (file));
    // The text is compared whole, and the single child file left shows that the failed write left
    // no temporary file behind.
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles), 1);
}
