/*
 * Exercises MtcSender against recording fake MIDI devices: which output it opens, the eight
 * quarter-frame bytes and their timing in each block, when nothing goes out, and how sent frames
 * become event-log rows. The fixture shares one MidiBench between the test and the
 * RecordingMidiDevices handed to the sender, so every output the sender opens appears in
 * bench->opened with its blocks. Logging tests adopt the sender into a SenderHost and see rows
 * only after flushLog, which must leave records pending while another thread holds the log's lock.
 * The last test passes the sent bytes to Python's mido parser as an outside check.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "codecs/mtc/MtcSender.h"
#include "core/TimeSource.h"
#include "RecordingMidiOutput.h"
#include "support/CapturingLogger.h"
#include "support/CodecHost.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct MtcSenderTest : ::testing::Test
{
    // Replaced in SetUp; a test that calls SetUp again gets a fresh bench and sender.
    std::shared_ptr<MidiBench> bench = std::make_shared<MidiBench>();
    std::unique_ptr<MtcSender> sender;

    void SetUp() override
    {
        bench = std::make_shared<MidiBench>();
        // Two devices share the name Port A with different identifiers, so tests can check that
        // opening by name takes the first.
        bench->devices.add ({ "Port A", "id-a" });
        bench->devices.add ({ "Port B", "id-b" });
        bench->devices.add ({ "Port A", "id-a-second" });
        sender = std::make_unique<MtcSender> (std::make_unique<RecordingMidiDevices> (bench));
    }

    void setRate (FrameRate rate)
    {
        sender->fps = rate.fps;
        sender->dropFrame = rate.dropFrame;
    }

    // Counts blocks across every output ever opened, retired ones included, so a block sent to a
    // stale output is still counted.
    size_t blocksSent() const
    {
        size_t n = 0;
        for (auto& o : bench->opened)
            n += o->blockCount();
        return n;
    }
};

// Holds the event log's lock from another thread until released, as a
// table refresh on the message thread would.
class BusyLog
{
public:
    // The constructor returns only after the holder thread has the lock, so the code that follows
    // sees the log busy.
    template <typename Top>
    explicit BusyLog (Top& top)
        : holder ([this, &top]
                  {
                      const juce::ScopedLock l (top.getEventLog().getLock());
                      held.set_value();
                      // Keeps the lock until the destructor sets release.
                      release.get_future().wait(); })
    {
        held.get_future().wait();
    }

    ~BusyLog()
    {
        // release must be set before join, or the holder would wait forever and join would never
        // return.
        release.set_value();
        holder.join();
    }

private:
    std::promise<void> held, release;
    std::thread holder;
};
} // namespace

TEST_F (MtcSenderTest, EachCycleIsEightQuarterFramesCarryingTheLabelAndRate)
{
    struct Case
    {
        const char* name;
        int counter;
        FrameRate rate;
        Bytes bytes;
    };

    // Each block is eight F1 messages whose data bytes are piece << 4 | nibble: frames, seconds,
    // minutes and hours, each low then high. 23:59:59.29 drop-frame is 24·3600·30 − 1 = 2591999;
    // hours 23 = 0x17 gives 0x67, and 0x01 | rate code 2 << 1 gives 0x75. 17:00:00.00 at 24 has
    // hours 0x11, so piece 7 carries only hours bit 4, 0x71. A negative counter sends a zero label
    // with the 30 code, 0x76.
    const Case cases[] = {
        { "01:02:03.04 at 25", 93'079, fps25, { 0xF1, 0x04, 0xF1, 0x10, 0xF1, 0x23, 0xF1, 0x30, 0xF1, 0x42, 0xF1, 0x50, 0xF1, 0x61, 0xF1, 0x72 } },
        { "23:59:59.29 at 29.97 drop-frame", 2'591'999, fps2997, { 0xF1, 0x0D, 0xF1, 0x11, 0xF1, 0x2B, 0xF1, 0x33, 0xF1, 0x4B, 0xF1, 0x53, 0xF1, 0x67, 0xF1, 0x75 } },
        { "17:00:00.00 at 24 puts hours bit 4 in piece 7", 1'468'800, fps24, { 0xF1, 0x00, 0xF1, 0x10, 0xF1, 0x20, 0xF1, 0x30, 0xF1, 0x40, 0xF1, 0x50, 0xF1, 0x61, 0xF1, 0x71 } },
        { "10:20:30.15 at 30", 1'116'915, fps30, { 0xF1, 0x0F, 0xF1, 0x10, 0xF1, 0x2E, 0xF1, 0x31, 0xF1, 0x44, 0xF1, 0x51, 0xF1, 0x6A, 0xF1, 0x76 } },
        { "a negative counter goes out as 00:00:00.00", -5, fps30, { 0xF1, 0x00, 0xF1, 0x10, 0xF1, 0x20, 0xF1, 0x30, 0xF1, 0x40, 0xF1, 0x50, 0xF1, 0x60, 0xF1, 0x76 } },
    };

    sender->openOutput ("Port A");
    ASSERT_EQ (bench->opened.size(), 1u);
    auto& output = *bench->opened[0];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setRate (c.rate);
        const auto before = output.blockCount();

        sender->sendFrame (c.counter);

        ASSERT_EQ (output.blockCount(), before + 1) << "one timed block per cycle";
        const auto& block = output.blocks.back();
        EXPECT_EQ (block.bytes(), c.bytes);
        // Sample positions 0 to 7 put one quarter frame in each sample, so the block's sample rate
        // sets the spacing.
        EXPECT_EQ (block.samplePositions, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    }
}

TEST_F (MtcSenderTest, QuarterFramesAreDueAQuarterFrameApartFromNow)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        double samplesPerSecond;
        std::vector<double> dueAfterStartMs;
    };

    // samplesPerSecond is four times the nominal rate, so message k is due k·1000/(4·fps) ms after
    // start: 24 gives 1000/96 ≈ 10.4167 ms. 29.97 uses 120, like 30.
    const Case cases[] = {
        { "24", fps24, 96, { 0, 10.4167, 20.8333, 31.25, 41.6667, 52.0833, 62.5, 72.9167 } },
        { "25", fps25, 100, { 0, 10, 20, 30, 40, 50, 60, 70 } },
        { "30", fps30, 120, { 0, 8.3333, 16.6667, 25, 33.3333, 41.6667, 50, 58.3333 } },
        { "29.97 is paced as 30", fps2997, 120, { 0, 8.3333, 16.6667, 25, 33.3333, 41.6667, 50, 58.3333 } },
    };

    TimeSource::TestClock clock (52'000);
    sender->openOutput ("Port B");
    auto& output = *bench->opened.at (0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setRate (c.rate);
        // Moving the clock between cases gives each block a distinct start to compare against.
        clock.advance (1000);
        sender->sendFrame (4000);

        const auto& block = output.blocks.back();
        EXPECT_EQ (block.start, (double) TimeSource::millisecondCounter()) << "starts at the current millisecond counter";
        EXPECT_EQ (block.samplesPerSecond, c.samplesPerSecond);
        ASSERT_EQ (block.messages.size(), c.dueAfterStartMs.size());
        for (size_t k = 0; k < c.dueAfterStartMs.size(); ++k)
            EXPECT_NEAR (block.dueMs (k) - block.start, c.dueAfterStartMs[k], 0.001) << "message " << k;
    }
}

TEST_F (MtcSenderTest, NothingIsSentOrLoggedWithoutARunningOutput)
{
    struct Case
    {
        const char* name;
        std::function<void (MtcSender&)> prepare;
    };

    const Case cases[] = {
        { "no output ever opened", [] (MtcSender&) {} },
        { "no output of that name", [] (MtcSender& s)
          { s.openOutput ("Port Z"); } },
        { "the old output stays stopped when the new name is unknown", [] (MtcSender& s)
          {
              s.openOutput ("Port A");
              s.openOutput ("Port Z");
          } },
        { "the output was stopped", [] (MtcSender& s)
          {
              s.openOutput ("Port A");
              s.stopOutput();
          } },
        { "a rate with no quarter-frame spacing", [] (MtcSender& s)
          {
              s.openOutput ("Port A");
              // 50 fps has no quarter-frame spacing, so no block is expected.
              s.fps = 50;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh bench and sender for each case, since cases open and stop outputs.
        SetUp();
        SenderHost host;
        host.adopt (*sender);

        c.prepare (*sender);
        sender->sendFrame (93'079);
        sender->flushLog();

        EXPECT_EQ (blocksSent(), 0u);
        EXPECT_TRUE (host.rows().empty());
        EXPECT_TRUE (sender->pendingLogEntries.isEmpty());
    }
}

TEST_F (MtcSenderTest, OpenOutputTakesTheFirstDeviceOfThatNameAndRetiresThePreviousOne)
{
    sender->openOutput ("Port A");
    ASSERT_EQ (bench->opened.size(), 1u);
    // Of the two Port A devices, the one listed first, id-a, is opened.
    EXPECT_EQ (bench->opened[0]->identifier, "id-a");
    EXPECT_TRUE (bench->opened[0]->running);
    EXPECT_TRUE (sender->outputOpen);

    sender->openOutput ("Port B");
    ASSERT_EQ (bench->opened.size(), 2u);
    // Opening another name destroys the previous output, so later blocks reach only the new one.
    EXPECT_TRUE (bench->opened[0]->destroyed);
    EXPECT_EQ (bench->opened[1]->identifier, "id-b");
    EXPECT_TRUE (bench->opened[1]->running);
    EXPECT_EQ (sender->getOutputName(), "Port B");

    sender->sendFrame (0);
    EXPECT_EQ (bench->opened[0]->blockCount(), 0u);
    EXPECT_EQ (bench->opened[1]->blockCount(), 1u);

    sender->stopOutput();
    EXPECT_FALSE (bench->opened[1]->running);
    // Reopening after stopOutput creates a new output, the last in bench->opened.
    sender->openOutput ("Port B");
    EXPECT_TRUE (bench->opened.back()->running) << "reopening by name starts sending again";
}

TEST_F (MtcSenderTest, ReplacingTheOutputWhileTheSenderThreadSends)
{
    // The sender thread must never use an output that openOutput has deleted.
    sender->openOutput ("Port A");
    setRate (fps30);

    std::atomic<bool> stop { false };
    std::thread senderThread ([&]
                              {
                                  for (int counter = 0; ! stop; counter += 2)
                                      sender->sendFrame (counter); });

    for (int i = 0; i < 300; ++i)
    {
        // Each call opens a new device with alternating names; with the first open this makes 301
        // outputs.
        sender->openOutput (i % 2 == 0 ? "Port B" : "Port A");

        // Let the sender thread reach the new output before it is replaced.
        auto& latest = *bench->opened.back();
        // The spin limit keeps the test from hanging if the sender thread never reaches this
        // output.
        for (int spins = 0; latest.blockCount() == 0 && spins < 1'000'000; ++spins)
            std::this_thread::yield();
    }

    stop = true;
    senderThread.join();

    EXPECT_EQ (bench->opened.size(), 301u);
    EXPECT_GT (blocksSent(), 0u);
}

TEST_F (MtcSenderTest, RecordsReachTheEventLogInOrderAndWaitWhileItIsBusy)
{
    // 66.733 ms is about two frames at 29.97 (2·1001/30); the wall clock moves by 66 whole ms, as
    // the second row's Time shows.
    TimeSource::TestClock clock (20'000, 20'000.0, 1'700'000'000'000);
    SenderHost host;
    host.adopt (*sender);
    sender->openOutput ("Port A");
    setRate (fps2997);

    // 1802 is 00:01:00.02 and 1804 is 00:01:00.04 in label counts.
    sender->sendFrame (1'802);
    clock.advance (66.733);
    sender->sendFrame (1'804);

    {
        BusyLog busy (host.getTop());
        // flushLog must return without waiting for the lock: the lock is released only when busy
        // leaves scope, after this call, so a blocking flush would hang the test.
        sender->flushLog();
        EXPECT_TRUE (host.rows().empty());
        EXPECT_EQ (sender->pendingLogEntries.size(), 2) << "a busy log keeps the records pending";
    }

    sender->flushLog();
    const auto rows = host.rows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_TRUE (sender->pendingLogEntries.isEmpty());

    struct Expected
    {
        const char* exactTime;
        std::int64_t wallClock;
        const char* frame;
    };
    const Expected expected[] = { { "200000", 1'700'000'000'000, "00:01:00.02" }, { "200660", 1'700'000'000'066, "00:01:00.04" } };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = *rows[i];
        EXPECT_EQ (row.getStringAttribute ("ExactTime"), expected[i].exactTime);
        EXPECT_EQ (row.getStringAttribute ("Time"), formatLogTime (expected[i].wallClock).c_str());
        EXPECT_EQ (row.getStringAttribute ("InOut"), "Out");
        EXPECT_EQ (row.getStringAttribute ("Source"), "Module 7");
        EXPECT_EQ (row.getStringAttribute ("Type"), "MIDI");
        EXPECT_EQ (row.getStringAttribute ("SourceInfo"), "Port A");
        EXPECT_EQ (row.getStringAttribute ("Frame"), expected[i].frame);
        EXPECT_EQ (row.getStringAttribute ("FPS"), "30");
        // 29.97 drop-frame is logged as FPS 30 with DF True.
        EXPECT_EQ (row.getStringAttribute ("DF"), "True");
    }
}

TEST_F (MtcSenderTest, WithoutAModuleOrMainComponentNothingIsLogged)
{
    sender->openOutput ("Port A");
    sender->sendFrame (10);
    sender->flushLog();

    // The block is sent although no host was adopted; only the log records are absent.
    EXPECT_EQ (blocksSent(), 1u);
    EXPECT_TRUE (sender->pendingLogEntries.isEmpty());
}

TEST_F (MtcSenderTest, ConstructionWritesItsTraceLine)
{
    CapturingLogger log;
    MtcSender another (std::make_unique<RecordingMidiDevices> (bench));
    // The trace line goes to the current logger, which CapturingLogger collects while it is in
    // scope.
    EXPECT_TRUE (log.getLines().contains ("func_2001"));
}

TEST_F (MtcSenderTest, AnIndependentParserReadsTheLabelsWeSend)
{
    // The test is skipped rather than failed when the interpreter or mido is missing.
    if (runCommand ("/usr/bin/python3 -c 'import mido' 2>/dev/null").exitCode != 0)
        GTEST_SKIP() << "needs /usr/bin/python3 with mido (python3-mido)";

    struct Case
    {
        int counter;
        FrameRate rate;
        const char* decoded; // quarter frames seen, label, rate
    };

    const Case cases[] = {
        { 93'079, fps25, "8 01:02:03.04 25" },
        { 2'591'999, fps2997, "8 23:59:59.29 29.97" },
        { 1'802, fps2997, "8 00:01:00.02 29.97" },
        { 1'468'800, fps24, "8 17:00:00.00 24" },
        { 1'116'915, fps30, "8 10:20:30.15 30" },
        { 0, fps30, "8 00:00:00.00 30" },
    };

    sender->openOutput ("Port A");
    juce::String input;
    for (const auto& c : cases)
    {
        setRate (c.rate);
        sender->sendFrame (c.counter);
        // Each cycle's 16 bytes are written as hex with no separators, one line per cycle, the
        // form the script's bytes.fromhex reads.
        input << juce::String::toHexString (bench->opened[0]->blocks.back().bytes().data(), 16, 0) << "\n";
    }

    // Reassembles each cycle the way the MIDI Time Code recommendation does,
    // from mido's own reading of the bytes.
    TempFolder temp;
    const auto script = temp.child ("decode.py");
    // For each line the script collects the quarter frames, joins the low and high nibbles of each
    // field, takes hours bit 4 from piece 7 bit 0 and the rate from its bits 1–2, then prints the
    // count, label and rate.
    ASSERT_TRUE (script.replaceWithText (R"(import sys, mido
parser = mido.Parser()
for line in sys.stdin:
    parser.feed(bytes.fromhex(line.strip()))
    values = {}
    count = 0
    while parser.pending():
        m = parser.get_message()
        assert m.type == 'quarter_frame', m
        values[m.frame_type] = m.frame_value
        count += 1
    frames = values[0] | values[1] << 4
    seconds = values[2] | values[3] << 4
    minutes = values[4] | values[5] << 4
    hours = values[6] | (values[7] & 1) << 4
    rate = ['24', '25', '29.97', '30'][(values[7] >> 1) & 3]
    print('%d %02d:%02d:%02d.%02d %s' % (count, hours, minutes, seconds, frames, rate))
)"));
    const auto inputFile = temp.child ("cycles.txt");
    ASSERT_TRUE (inputFile.replaceWithText (input));

    // The input file reaches the script's stdin through the shell redirect; result.output is shown
    // if the script fails.
    const auto result = runCommand ("/usr/bin/python3 " + script.getFullPathName().toStdString() + " < " + inputFile.getFullPathName().toStdString());
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::StringArray lines;
    lines.addLines (result.output);
    lines.removeEmptyStrings();
    // One output line per case, in the order the cycles were sent.
    ASSERT_EQ (lines.size(), (int) std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (lines[(int) i], cases[i].decoded) << "counter " << cases[i].counter;
}
