#include "engines/DawLinkReader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/TimeSource.h"
#include "support/DawLinkPackets.h"

namespace
{
namespace P = DawLinkPackets;

struct DawLinkReaderTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    DawLinkReader reader;

    DawLinkReader::Outcome feed (const std::vector<std::uint8_t>& datagram)
    {
        return reader.handleDatagram (datagram.data(), (int) datagram.size());
    }

    // Announces every second and ages every 16 ms, as the board would, for `ms`.
    DawLinkReader::Outcome ageFor (int ms, int announcingId = -1, std::string_view name = {})
    {
        DawLinkReader::Outcome any;
        for (int t = 16; t <= ms; t += 16)
        {
            clock.advance (16);
            if (announcingId >= 0 && t % 1008 == 0)
                feed (P::identification (announcingId, name));
            const auto o = reader.age();
            any.stopped |= o.stopped;
            any.instancesChanged |= o.instancesChanged;
        }
        return any;
    }

    void follow (int id, std::string_view name)
    {
        feed (P::identification (id, name));
        reader.select (id);
    }
};
} // namespace

TEST_F (DawLinkReaderTest, PositionFromEachRate)
{
    struct Case
    {
        const char* what;
        Timecode label;
        int fps, flag;
        int expectedCount, expectedMs;
        FrameRate expectedRate;
    };

    const Case cases[] = {
        { "29.97 DF 01:00:00;02", { 1, 0, 0, 2 }, 30, 1, 108'002, 3'600'063, fps2997 },
        { "25 fps 00:00:10.05", { 0, 0, 10, 5 }, 25, 0, 255, 10'200, fps25 },
        { "24 fps 01:02:03.12", { 1, 2, 3, 12 }, 24, 0, 24 * 3723 + 12, 3'723'500, fps24 },
        { "30 fps non-drop 00:01:00.00", { 0, 1, 0, 0 }, 30, 0, 1800, 60'000, fps30 },
        { "fps byte 31 computes as 30", { 0, 0, 1, 15 }, 31, 0, 45, 1500, fps30 },
        { "fps byte 23 computes as 30", { 0, 0, 1, 15 }, 23, 0, 45, 1500, fps30 },
        { "drop flag 2 is non-drop", { 0, 1, 0, 0 }, 30, 2, 1800, 60'000, fps30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DawLinkReader r;
        const auto id = P::identification (77, "Stage");
        r.handleDatagram (id.data(), (int) id.size());
        r.select (77);
        const auto tc = P::timecode (77, c.label, c.fps, c.flag);
        const auto outcome = r.handleDatagram (tc.data(), (int) tc.size());
        EXPECT_TRUE (outcome.accepted);
        EXPECT_TRUE (outcome.started);
        EXPECT_EQ (r.frameCount, c.expectedCount);
        EXPECT_EQ (r.inputTimeMs, c.expectedMs);
        EXPECT_EQ (r.rate, c.expectedRate);
        EXPECT_EQ (r.inputState, 2);
    }
}

TEST_F (DawLinkReaderTest, JumpVersusOneFrameStep)
{
    struct Case
    {
        const char* what;
        FrameRate rate;
        int first, second;
        bool jump;
        FrameRate secondRate = rate;
    };

    const Case cases[] = {
        { "25 fps next frame", fps25, 255, 256, false },
        { "25 fps two-frame step", fps25, 255, 258, true },
        { "25 fps same frame again", fps25, 255, 255, true },
        { "25 fps backwards", fps25, 255, 254, true },
        { "29.97 across a dropped minute: consecutive real frames", fps2997, 1799, 1802, false },
        { "29.97 onto a label that does not exist", fps2997, 1799, 1800, true },
        { "29.97 the tenth minute keeps its labels", fps2997, 17'999, 18'000, false },
        { "29.97 inside a minute", fps2997, 1802, 1803, false },
        { "25 fps across midnight", fps25, 2'159'999, 0, false },
        { "25 fps to 30 fps at the next count", fps25, 255, 256, true, fps30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DawLinkReader r;
        const auto id = P::identification (5, "Deck");
        r.handleDatagram (id.data(), (int) id.size());
        r.select (5);
        const auto a = P::timecodeOfCount (5, c.first, c.rate);
        const auto b = P::timecodeOfCount (5, c.second, c.secondRate);
        r.handleDatagram (a.data(), (int) a.size());
        const auto outcome = r.handleDatagram (b.data(), (int) b.size());
        EXPECT_TRUE (outcome.accepted);
        EXPECT_FALSE (outcome.started);
        EXPECT_EQ (outcome.jumped, c.jump);
        EXPECT_EQ (r.frameCount, c.second);
    }
}

TEST_F (DawLinkReaderTest, OnlyTheFollowedInstancesIntactTimecodeCounts)
{
    follow (300, "A");
    feed (P::identification (301, "B"));

    auto badTag = P::timecodeOfCount (300, 250, fps25);
    badTag[3] = 'X';
    auto badCheck = P::timecodeOfCount (300, 250, fps25);
    badCheck[14] = 0x0B;
    auto other = P::timecodeOfCount (301, 250, fps25);
    auto shortOne = P::timecodeOfCount (300, 250, fps25);
    shortOne.resize (16);

    for (const auto* d : { &badTag, &badCheck, &other, &shortOne })
    {
        const auto outcome = feed (*d);
        EXPECT_FALSE (outcome.accepted);
        EXPECT_EQ (reader.inputState, 1);
        EXPECT_EQ (reader.frameCount, 0);
    }

    EXPECT_TRUE (feed (P::timecodeOfCount (300, 250, fps25)).accepted);
    EXPECT_EQ (reader.frameCount, 250);
}

TEST_F (DawLinkReaderTest, NothingSelectedFollowsNothingNotEvenInstanceZero)
{
    feed (P::identification (0, "Zero"));
    EXPECT_EQ (reader.getSelectedInstanceId(), DawLinkReader::noInstance);
    EXPECT_FALSE (feed (P::timecodeOfCount (0, 250, fps25)).accepted);

    // A document's choice that no instance has yet still follows nothing.
    reader.selectByName ("Other");
    EXPECT_FALSE (feed (P::timecodeOfCount (0, 250, fps25)).accepted);

    // Instance 0 is listed and can be chosen like any other.
    ASSERT_EQ (reader.getInstances().size(), 1u);
    reader.select (0);
    EXPECT_TRUE (feed (P::timecodeOfCount (0, 250, fps25)).accepted);
}

TEST_F (DawLinkReaderTest, StopsAfterAboutATenthOfASecondOfSilence)
{
    follow (9, "Deck");
    feed (P::timecodeOfCount (9, 100, fps25));

    struct Step
    {
        int advanceMs;
        int expectedState;
    };

    // Ageing every 16 ms: still running at 80 ms of silence, stopped by 96 ms.
    int silence = 0;
    for (const Step& s : { Step { 16, 2 }, Step { 32, 2 }, Step { 32, 2 }, Step { 16, 1 } })
    {
        clock.advance (s.advanceMs);
        silence += s.advanceMs;
        const auto outcome = reader.age();
        EXPECT_EQ (reader.inputState, s.expectedState) << silence << " ms of silence";
        EXPECT_EQ (outcome.stopped, s.expectedState == 1) << silence << " ms of silence";
    }

    // A datagram of another kind after the silence stops it as well (no ageing pass needed).
    feed (P::timecodeOfCount (9, 101, fps25));
    EXPECT_EQ (reader.inputState, 2);
    clock.advance (100);
    EXPECT_TRUE (feed (P::identification (9, "Deck")).stopped);

    // Timecode every 40 ms (and an announcement every second) keeps it running.
    feed (P::timecodeOfCount (9, 102, fps25));
    for (int i = 0; i < 100; ++i)
    {
        clock.advance (40);
        if (i % 25 == 0)
            feed (P::identification (9, "Deck"));
        EXPECT_FALSE (reader.age().stopped);
        EXPECT_FALSE (feed (P::timecodeOfCount (9, 103 + i, fps25)).jumped);
    }
    EXPECT_EQ (reader.inputState, 2);
}

// Silence is judged by when datagrams reached the machine: a backlog read
// after a stall of the program shows the labels (and an announcement) that
// kept coming, and only a real gap between arrivals stops the reader.
TEST_F (DawLinkReaderTest, SilenceIsJudgedByArrivalNotByReading)
{
    follow (9, "Deck");
    const auto t0 = clock.millisecondCounter();
    feed (P::timecodeOfCount (9, 100, fps25));

    clock.advance (150); // the program stalled; these arrived meanwhile
    const auto announce = P::identification (9, "Deck");
    EXPECT_FALSE (reader.handleDatagram (announce.data(), (int) announce.size(), t0 + 20).stopped);
    for (int i = 1; i <= 3; ++i)
    {
        const auto d = P::timecodeOfCount (9, 100 + i, fps25);
        const auto o = reader.handleDatagram (d.data(), (int) d.size(), t0 + (std::uint32_t) (40 * i));
        EXPECT_FALSE (o.stopped || o.jumped || o.started);
    }
    EXPECT_FALSE (reader.age().stopped) << "the last label arrived 30 ms ago";
    EXPECT_EQ (reader.inputState, 2);

    // A real gap among the queued datagrams stops the reader once.
    const auto gap = P::timecodeOfCount (9, 300, fps25);
    clock.advance (200);
    EXPECT_TRUE (reader.handleDatagram (announce.data(), (int) announce.size(), t0 + 280).stopped);
    const auto o = reader.handleDatagram (gap.data(), (int) gap.size(), t0 + 300);
    EXPECT_TRUE (o.started);
}

TEST_F (DawLinkReaderTest, InstancesAgeOutAfterAboutThreeSeconds)
{
    feed (P::identification (1, "One"));
    feed (P::identification (2, "Two"));
    feed (P::identification (3, "Three"));
    reader.select (3);
    ASSERT_EQ (reader.getInstances().size(), 3u);

    // Two keeps announcing; One and Three fall silent.
    auto outcome = ageFor (3184, 2, "Two");
    EXPECT_EQ (reader.getInstances().size(), 3u) << "still listed 3.18 s after the last announcement";
    outcome = ageFor (32, 2, "Two");
    EXPECT_TRUE (outcome.instancesChanged);

    // One is gone from the middle; the order of the rest and the selection stay.
    ASSERT_EQ (reader.getInstances().size(), 2u);
    EXPECT_EQ (reader.getInstances()[0].id, 2);
    EXPECT_EQ (reader.getInstances()[1].id, 3) << "the followed instance stays listed";
    EXPECT_EQ (reader.getSelectedInstanceId(), 3);
    EXPECT_EQ (reader.getSelectionText(), P::listed ("Three"));
}

TEST_F (DawLinkReaderTest, ForgottenFollowedInstanceStopsTheReader)
{
    follow (3, "Three");
    feed (P::timecodeOfCount (3, 10, fps25));
    for (int t = 0; t < 3300; t += 40)
    {
        clock.advance (40);
        feed (P::timecodeOfCount (3, 11 + t / 40, fps25)); // timecode without announcements
        reader.age();
    }
    EXPECT_EQ (reader.inputState, 1) << "an instance that no longer announces itself is not followed";
}

TEST_F (DawLinkReaderTest, SelectionByNameSurvivesANewIdentifier)
{
    // A document saved the padded name; the project reopened with new identifiers.
    reader.selectByName (P::listed ("Stage Left"));
    feed (P::identification (10, "Stage Right"));
    EXPECT_EQ (reader.getSelectedInstanceId(), DawLinkReader::noInstance);

    const auto outcome = feed (P::identification (4321, "Stage Left"));
    EXPECT_TRUE (outcome.selectionChanged);
    EXPECT_EQ (reader.getSelectedInstanceId(), 4321);
    EXPECT_TRUE (feed (P::timecodeOfCount (4321, 250, fps25)).accepted);

    // Another live instance of the same name does not take the reader over...
    feed (P::identification (99, "Stage Left"));
    EXPECT_EQ (reader.getSelectedInstanceId(), 4321);
    clock.advance (1000);
    feed (P::identification (4321, "Stage Left"));
    feed (P::identification (99, "Stage Left"));
    EXPECT_EQ (reader.getSelectedInstanceId(), 4321) << "both announce: no taking turns";

    // ...but once the followed one missed its announcement (the host reopened
    // the project with new identifiers), the same name is followed again.
    clock.advance (1600);
    feed (P::identification (99, "Stage Left"));
    EXPECT_EQ (reader.getSelectedInstanceId(), 99);
    EXPECT_FALSE (feed (P::timecodeOfCount (4321, 251, fps25)).accepted);
    EXPECT_TRUE (feed (P::timecodeOfCount (99, 251, fps25)).accepted);

    // Renaming the followed instance keeps following it and changes the shown text.
    const auto renamed = feed (P::identification (99, "Stage Centre"));
    EXPECT_TRUE (renamed.selectionChanged);
    EXPECT_EQ (reader.getSelectedInstanceId(), 99);
    EXPECT_EQ (reader.getSelectionText(), P::listed ("Stage Centre"));

    // Equal names with different identifiers are two entries.
    feed (P::identification (100, "Stage Centre"));
    EXPECT_EQ (reader.getInstances().size(), 4u);
    EXPECT_EQ (reader.getSelectedInstanceId(), 99);
}

// Every identifier the datagram can carry (both bytes of it, all 32 896
// values), at 20 000 a second: the list stays small, the followed instance
// stays listed and followed.
TEST_F (DawLinkReaderTest, AnIdentificationFloodKeepsTheListBoundedAndTheChoice)
{
    follow (5, "Chosen");
    feed (P::timecodeOfCount (5, 100, fps25));

    for (int high = 0; high < 256; ++high)
        for (int low = 0; low < 256; ++low)
        {
            if (high * 128 + low == 5)
                continue; // the chosen instance itself, which would be renamed
            DawLinkDatagram::IdentificationBuffer flood;
            DawLinkDatagram::initialiseIdentification (flood, 0, 0);
            DawLinkDatagram::writeName (flood, "Flood");
            // Bytes no plug-in writes (it keeps both below 128), as an attacker sends them.
            flood[DawLinkDatagram::idHighOffset] = (std::uint8_t) high;
            flood[DawLinkDatagram::idLowOffset] = (std::uint8_t) low;
            clock.advance (0.05);
            reader.handleDatagram (flood.data(), (int) flood.size());
            ASSERT_LE (reader.getInstances().size(), (size_t) DawLinkReader::maximumInstances) << high << ", " << low;
        }

    EXPECT_EQ (reader.getSelectedInstanceId(), 5);
    EXPECT_EQ (reader.getSelectionText(), P::listed ("Chosen"));
    EXPECT_TRUE (std::any_of (reader.getInstances().begin(), reader.getInstances().end(), [] (const auto& i)
                              { return i.id == 5; }))
        << "the followed instance is never pushed out";
    EXPECT_TRUE (feed (P::timecodeOfCount (5, 101, fps25)).accepted);
}

// A full list makes room by forgetting the instance silent for longest.
TEST_F (DawLinkReaderTest, AFullListForgetsTheLongestSilentFirst)
{
    const auto ids = [this]
    {
        std::vector<int> v;
        for (const auto& i : reader.getInstances())
            v.push_back (i.id);
        return v;
    };

    for (int id = 1; id <= DawLinkReader::maximumInstances; ++id)
    {
        feed (P::identification (id, "Instance"));
        clock.advance (1);
    }
    reader.select (2);
    feed (P::identification (1, "Instance")); // 1 announces again: 3 is now silent for longest

    const auto before = ids();
    ASSERT_EQ (before.size(), (size_t) DawLinkReader::maximumInstances);

    feed (P::identification (1000, "New"));
    auto expected = before;
    expected.erase (std::find (expected.begin(), expected.end(), 3));
    expected.push_back (1000);
    EXPECT_EQ (ids(), expected) << "the order of the others stays";

    // The chosen instance, though now silent for longest, stays.
    feed (P::identification (1001, "Newer"));
    const auto after = ids();
    EXPECT_NE (std::find (after.begin(), after.end(), 2), after.end());
    EXPECT_EQ (std::find (after.begin(), after.end(), 4), after.end());
}
