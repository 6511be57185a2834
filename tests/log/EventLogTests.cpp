/*
 * Exercises EventLog as a standalone table of rows, with a fresh log in each test. Records are
 * appended, then the full table and the filtered shown table are read back through the helpers
 * below, which pull out ExactTime keys and row tag names. The tests fix these behaviours: rows
 * sort by ExactTime, a tie goes ahead of the existing row, and every row has nine attributes in a
 * fixed order. They also fix that tags move to a new generation every 2000 rows with the older
 * generation dropped at 4000, that the direction filter rebuilds the shown table, that a held lock
 * makes append refuse, and that CSV export follows the filter.
 */
#include <gtest/gtest.h>

#include <thread>

#include "log/EventLog.h"
#include "support/TempFolder.h"

namespace
{
// Fills every field so each row gets all nine attributes; between calls only the sort key, the
// direction and the source info vary.
LogRecord record (juce::int64 exactTime, const char* inOut = "In", const char* sourceInfo = "system - in_1")
{
    return { exactTime, "12:00:00.000", inOut, "Receiver 1", "SMPTE", sourceInfo, "01:02:03.04", "25", "False" };
}

// Parses each row's ExactTime back as a 64-bit number in table order, so keys past 32 bits, as in
// beyondThirtyTwoBits, compare exactly.
std::vector<juce::int64> keys (const LogTable& table)
{
    std::vector<juce::int64> result;
    for (auto* row : table.getChildIterator())
        result.push_back (row->getStringAttribute ("ExactTime").getLargeIntValue());
    return result;
}

// Tag names in table order, which the generation test expects to read Row0, Row1 and so on.
std::vector<juce::String> tags (const LogTable& table)
{
    std::vector<juce::String> result;
    for (auto* row : table.getChildIterator())
        result.push_back (row->getTagName());
    return result;
}
} // namespace

TEST (EventLog, OrderedInsertion)
{
    struct Case
    {
        const char* name;
        std::vector<juce::int64> appended;
        std::vector<juce::int64> expected;
    };

    // Every case appends at least one key lower than one already present. With no filter set, both
    // tables must come out in the same ascending order.
    const Case cases[] = {
        { "laterThenEarlier", { 1000, 995 }, { 995, 1000 } },
        { "lowestBecomesFirst", { 50, 60, 70, 10 }, { 10, 50, 60, 70 } },
        { "middle", { 10, 30, 20 }, { 10, 20, 30 } },
        { "beyondThirtyTwoBits", { 30'000'000'005, 29'999'999'990 }, { 29'999'999'990, 30'000'000'005 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EventLog log;
        for (auto t : c.appended)
            ASSERT_TRUE (log.append (record (t)));

        EXPECT_EQ (keys (log.getFullTable()), c.expected);
        EXPECT_EQ (keys (log.getShownTable()), c.expected);
    }
}

// The later append, tagged second, is expected at index 0, ahead of the row it ties with.
TEST (EventLog, EqualKeysGoBeforeTheExistingRows)
{
    EventLog log;
    log.append (record (100, "In", "first"));
    log.append (record (100, "In", "second"));

    const auto& table = log.getFullTable();
    ASSERT_EQ (table.getNumChildElements(), 2);
    EXPECT_EQ (table.getChildElement (0)->getStringAttribute ("SourceInfo"), "second");
    EXPECT_EQ (table.getChildElement (1)->getStringAttribute ("SourceInfo"), "first");
}

TEST (EventLog, RowsCarryTheAttributesInOrder)
{
    EventLog log;
    log.append (record (1234));

    auto* row = log.getFullTable().getChildElement (0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getTagName(), "Row0");

    const char* expected[] = { "ExactTime", "Time", "InOut", "Source", "Type", "SourceInfo", "Frame", "FPS", "DF" };
    ASSERT_EQ (row->getNumAttributes(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (row->getAttributeName (i), expected[i]);
    EXPECT_EQ (row->getStringAttribute ("ExactTime"), "1234");
}

TEST (EventLog, GenerationsSwitchAt2000AndTheOlderIsDroppedAt4000)
{
    EventLog log;
    // Uses the current row count plus one as the key, so keys rise 1, 2, 3 and each new row lands
    // at the end.
    const auto appendUpTo = [&log] (int count)
    {
        while (log.getFullTable().getNumChildElements() < count)
            ASSERT_TRUE (log.append (record (log.getFullTable().getNumChildElements() + 1)));
    };

    // At 1999 rows the log is still in generation 0. The 2000th append is itself tagged Row0, as
    // index 1999 shows, and only moves the generation on for the rows after it.
    appendUpTo (1999);
    EXPECT_EQ (log.getRowGeneration(), 0);
    appendUpTo (2000);
    EXPECT_EQ (log.getRowGeneration(), 1) << "the 2000th row switches new rows to Row1";
    EXPECT_EQ (log.getFullTable().getChildElement (1999)->getTagName(), "Row0");

    log.append (record (2001));
    EXPECT_EQ (log.getFullTable().getChildElement (2000)->getTagName(), "Row1");

    // Rows 2001 to 3999 are Row1. Appending key 4000 makes 2000 Row1 rows, and the 2000 Row0 rows
    // (keys 1 to 2000) are dropped from both tables.
    appendUpTo (3999);
    log.append (record (4000));
    EXPECT_EQ (log.getFullTable().getNumChildElements(), 2000);
    EXPECT_EQ (log.getShownTable().getNumChildElements(), 2000);
    EXPECT_EQ (log.getRowGeneration(), 2);
    // The shown table must have dropped exactly the same rows as the full table.
    for (auto* table : { &log.getFullTable(), &log.getShownTable() })
    {
        const auto t = tags (*table);
        EXPECT_TRUE (std::all_of (t.begin(), t.end(), [] (auto& tag)
                                  { return tag == "Row1"; }));
        EXPECT_EQ (keys (*table).front(), 2001) << "the newest 2000 rows remain";
    }

    log.append (record (4001));
    EXPECT_EQ (log.getFullTable().getChildElement (2000)->getTagName(), "Row2");
}

TEST (EventLog, DirectionFilterAndRebuild)
{
    EventLog log;
    // Only Out rows are shown: the first flag governs In rows and the second governs Out rows, as
    // the single shown key 20 confirms.
    log.setFilter (false, true);

    log.append (record (10, "In"));
    log.append (record (20, "Out"));
    log.append (record (30, "In"));

    EXPECT_EQ (keys (log.getFullTable()), (std::vector<juce::int64> { 10, 20, 30 }));
    EXPECT_EQ (keys (log.getShownTable()), (std::vector<juce::int64> { 20 }));

    // Re-enabling In rebuilds the shown table from the full table, so 10 and 30 return in key
    // order rather than at the end.
    log.setFilter (true, true);
    EXPECT_EQ (keys (log.getShownTable()), (std::vector<juce::int64> { 10, 20, 30 })) << "hidden rows come back in place";

    log.setFilter (true, false);
    EXPECT_EQ (keys (log.getShownTable()), (std::vector<juce::int64> { 10, 30 }));

    // With both directions hidden, a later append still reaches the full table (four rows) but not
    // the shown one.
    log.setFilter (false, false);
    EXPECT_EQ (log.getShownTable().getNumChildElements(), 0);
    log.append (record (40, "Out"));
    EXPECT_EQ (log.getShownTable().getNumChildElements(), 0);
    EXPECT_EQ (log.getFullTable().getNumChildElements(), 4);
}

TEST (EventLog, BusyLockRefusesWithoutWaiting)
{
    EventLog log;
    std::atomic<bool> held { false }, release { false };

    // The holder takes the log's lock and spins until release is set. The main thread waits for
    // held, so append below runs only while the lock is taken.
    std::thread holder ([&]
                        {
                            const juce::ScopedLock sl (log.getLock());
                            held = true;
                            while (! release)
                                std::this_thread::yield(); });
    while (! held)
        std::this_thread::yield();

    // append returns false at once instead of blocking. The record is not kept for later either:
    // once the lock is free, the full table is still empty.
    EXPECT_FALSE (log.append (record (1)));
    release = true;
    holder.join();

    EXPECT_EQ (log.getFullTable().getNumChildElements(), 0);
    EXPECT_TRUE (log.append (record (1)));
}

TEST (EventLog, ClearKeepsTheGeneration)
{
    EventLog log;
    for (int i = 1; i <= 2000; ++i)
        log.append (record (i));
    ASSERT_EQ (log.getRowGeneration(), 1);

    // clear empties both tables but leaves the generation at 1, so the next row is tagged Row1
    // rather than Row0.
    log.clear();
    EXPECT_EQ (log.getFullTable().getNumChildElements(), 0);
    EXPECT_EQ (log.getShownTable().getNumChildElements(), 0);

    log.append (record (5));
    EXPECT_EQ (log.getFullTable().getChildElement (0)->getTagName(), "Row1");
}

TEST (EventLog, CsvLines)
{
    EventLog log;
    log.append ({ 10, "10:11:12.013", "In", "Receiver 1", "SMPTE", "system - in_1", "01:02:03.04", "25", "False" });
    log.append ({ 20, "10:11:12.050", "Out", "Sender 1", "Art-Net", "Port 6454, 127.0.0.1", "01:02:03.05", "30", "True" });
    log.append ({ 30, "10:11:12.060", "Out", "Say \"hi\"", "Ext", "", "", "", "" });

    // Each line leaves out ExactTime and joins the other eight fields with a comma and a space. A
    // field holding a comma or a quote is wrapped in quotes with inner quotes doubled, and empty
    // fields stay empty between the separators.
    EXPECT_EQ (log.toCsv(),
               "10:11:12.013, In, Receiver 1, SMPTE, system - in_1, 01:02:03.04, 25, False\n"
               "10:11:12.050, Out, Sender 1, Art-Net, \"Port 6454, 127.0.0.1\", 01:02:03.05, 30, True\n"
               "10:11:12.060, Out, \"Say \"\"hi\"\"\", Ext, , , , \n");

    // With Out hidden only the In row is exported, so the export follows the filter, not the full
    // table.
    log.setFilter (true, false);
    EXPECT_EQ (log.toCsv(), "10:11:12.013, In, Receiver 1, SMPTE, system - in_1, 01:02:03.04, 25, False\n");
}
