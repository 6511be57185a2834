/*
 * Drives MtcReceiver directly with hand-built MIDI messages and checks what it publishes: the
 * completed-frame flag, rate, drop-frame flag, nominal frame count, position in milliseconds,
 * frame start time and log records. Helpers build quarter-frame messages, join message lists, and
 * feed them one at a time, clearing newFrame after each. Timing tests replace the clock with
 * TimeSource::TestClock. Logging tests adopt the receiver into a ReceiverHost and see rows only
 * after flushLog.
 */
#include <gtest/gtest.h>

#include "codecs/mtc/MtcReceiver.h"
#include "core/TimeSource.h"
#include "support/CapturingLogger.h"
#include "support/CodecHost.h"

namespace
{
using Messages = std::vector<juce::MidiMessage>;

// The data byte is (piece << 4) | value, so piece 7 with value 2 becomes 0x72; a value above 15
// would spill into the piece bits.
juce::MidiMessage quarterFrame (int piece, int value)
{
    return juce::MidiMessage (0xF1, (piece << 4) | value);
}

// Pieces `first` to `last` of a cycle with these eight values, in order
// (backwards when first > last).
Messages pieces (std::array<int, 8> values, int first = 0, int last = 7)
{
    Messages m;
    // The step and the end test last + step make both ends inclusive: first 7 and last 0 give step
    // -1 and stop when p reaches -1, so pieces 7 down to 0 are produced.
    const int step = first <= last ? 1 : -1;
    for (int p = first; p != last + step; p += step)
        m.push_back (quarterFrame (p, values[(size_t) p]));
    return m;
}

// Takes the left list by value so the result is a fresh list, with the right list's messages after
// it in order.
Messages operator+ (Messages a, const Messages& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// 01:02:03.04 at 25 fps.
constexpr std::array<int, 8> labelAt25 { 4, 0, 3, 0, 2, 0, 1, 2 };

// Feeds the messages and counts the frames it completes, clearing newFrame
// after each as the engine does.
int feed (MtcReceiver& receiver, const Messages& messages)
{
    int completed = 0;
    for (const auto& m : messages)
    {
        receiver.handleIncomingMidiMessage (nullptr, m);
        // exchange reads and clears the flag in one step, so each completed cycle is counted once
        // and later messages see false unless they complete another.
        if (receiver.newFrame.exchange (false))
            ++completed;
    }
    return completed;
}
} // namespace

TEST (MtcReceiver, QuarterFramesBecomeLabelRateCountAndPosition)
{
    struct Case
    {
        const char* name;
        Messages messages;
        int frames; // completed
        int fps;
        bool dropFrame;
        int frameCount;
        int positionMs;
    };

    // A SysEx message in the full-frame form, which must not change the receiver: rate and count
    // stay at their constructed values.
    const juce::uint8 fullFrame[] = { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7 };

    // Label counts are nominal: 01:02:03.04 at 25 is 3723·25 + 4 = 93079 and 3723160 ms. Piece 7
    // holds hours bit 4 in bit 0 and the rate in bits 1–2 (2 is 25, 4 is 29.97 drop-frame, 6 is
    // 30). Drop-frame positions count only frames that exist: 00:01:00.02 has label count 1802 but
    // 1800 elapsed frames, and 1800·1001/30 = 60060 ms. Hour 16 has 1728000 by label, less 16·108
    // dropped, and 1726272·1001/30 ≈ 57599942 ms. Value 9 sets bit 3, so hours become 17 but the
    // rate stays 25.
    const Case cases[] = {
        { "01:02:03.04 at 25", pieces (labelAt25), 1, 25, false, 93'079, 3'723'160 },
        { "piece 7 value 4 is 29.97 drop-frame", pieces ({ 2, 0, 0, 0, 1, 0, 0, 4 }), 1, 30, true, 1'802, 60'060 },
        { "piece 7 value 6 is 30", pieces ({ 13, 1, 0, 0, 0, 0, 0, 6 }), 1, 30, false, 29, 966 },
        { "piece 7 value 5 is drop-frame from hour 16", pieces ({ 0, 0, 0, 0, 0, 0, 0, 5 }), 1, 30, true, 1'728'000, 57'599'942 },
        { "00:00:00.00 at 30 gets no two-frame compensation", pieces ({ 0, 0, 0, 0, 0, 0, 0, 6 }), 1, 30, false, 0, 0 },
        { "pieces may come in any order after piece 0",
          Messages { quarterFrame (0, 4), quarterFrame (3, 0), quarterFrame (1, 0), quarterFrame (2, 3), quarterFrame (5, 0), quarterFrame (4, 2), quarterFrame (6, 1), quarterFrame (7, 2) },
          1, 25, false, 93'079, 3'723'160 },
        { "a new piece 0 restarts the collection",
          pieces ({ 9, 0, 9, 0, 9, 0, 9, 2 }, 0, 6) + Messages { quarterFrame (0, 4), quarterFrame (7, 2) } + pieces (labelAt25, 1, 7),
          1, 25, false, 93'079, 3'723'160 },
        { "reverse play completes nothing", pieces (labelAt25, 7, 0) + pieces (labelAt25, 7, 0), 0, 30, false, 0, 0 },
        { "a full-frame message changes nothing", Messages { juce::MidiMessage (fullFrame, (int) sizeof (fullFrame)) }, 0, 30, false, 0, 0 },
        { "piece 7 with bit 3 set keeps the previous rate", pieces (labelAt25) + pieces ({ 4, 0, 3, 0, 2, 0, 1, 9 }), 2, 25, false, 1'533'079, 61'323'160 },
        { "a data byte above 0x7F is not a piece", pieces (labelAt25, 0, 6) + Messages { juce::MidiMessage (0xF1, 0xF7) } + pieces (labelAt25, 7, 7), 1, 25, false, 93'079, 3'723'160 },
        { "other messages are ignored", pieces (labelAt25, 0, 3) + Messages { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::midiClock() } + pieces (labelAt25, 4, 7), 1, 25, false, 93'079, 3'723'160 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh receiver per case; cases that complete nothing expect 30 fps, no drop-frame and
        // zero counts, which is the state it starts in.
        MtcReceiver receiver;

        EXPECT_EQ (feed (receiver, c.messages), c.frames);
        EXPECT_EQ (receiver.fps.load(), c.fps);
        EXPECT_EQ (receiver.dropFrame.load(), c.dropFrame);
        EXPECT_EQ (receiver.frameCount.load(), c.frameCount);
        // Positions are truncated to whole milliseconds: 29 frames at 30 give 966.67 ms, expected
        // as 966.
        EXPECT_EQ (receiver.positionMs.load(), c.positionMs);
    }
}

TEST (MtcReceiver, EachCompleteFrameBecomesOneLogRecord)
{
    // The first value sets the millisecond counter read into lastFrameTime and the last sets the
    // wall clock used for Time; advance moves both, so the second frame's Time is 1700000123456 +
    // 80.
    TimeSource::TestClock clock (30'000, 30'000.0, 1'700'000'123'456);
    ReceiverHost host;
    MtcReceiver receiver;
    host.adopt (receiver);

    ASSERT_EQ (feed (receiver, pieces (labelAt25)), 1);
    EXPECT_EQ (receiver.lastFrameTime.load(), 30'000);
    clock.advance (80);
    ASSERT_EQ (feed (receiver, pieces ({ 6, 0, 3, 0, 2, 0, 1, 2 })), 1);
    EXPECT_TRUE (host.rows().empty()) << "records wait for the engine's tick on the message thread";

    // flushLog moves pending records into the host's event log oldest first, so rows[0] is the
    // first frame.
    receiver.flushLog();

    const auto rows = host.rows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_TRUE (receiver.pendingLogEntries.isEmpty());

    const auto& row = *rows[1];
    EXPECT_EQ (row.getStringAttribute ("ExactTime"), "300805");
    EXPECT_EQ (row.getStringAttribute ("Time"), formatLogTime (1'700'000'123'536).c_str());
    EXPECT_EQ (row.getStringAttribute ("InOut"), "In");
    EXPECT_EQ (row.getStringAttribute ("Source"), "Module 7");
    EXPECT_EQ (row.getStringAttribute ("Type"), "MIDI");
    EXPECT_EQ (row.getStringAttribute ("Frame"), "01:02:03.06");
    EXPECT_EQ (row.getStringAttribute ("FPS"), "25");
    EXPECT_EQ (row.getStringAttribute ("DF"), "False");
    EXPECT_EQ (rows[0]->getStringAttribute ("Frame"), "01:02:03.04");
}

TEST (MtcReceiver, FramesNobodyCollectsTakeBoundedMemory)
{
    // Attached while its module shows another input: nobody flushes for a long time.
    TimeSource::TestClock clock;
    ReceiverHost host;
    MtcReceiver receiver;
    host.adopt (receiver);

    // A thousand cycles with frames 0 to 9 in turn and no flush between them; only the first 127
    // records are kept, so the last one is cycle 126, frame 126 % 10 = 6.
    for (int i = 0; i < 1000; ++i)
    {
        feed (receiver, pieces ({ i % 10, 0, 0, 0, 0, 0, 0, 2 }));
        clock.advance (80);
    }

    receiver.flushLog();

    const auto rows = host.rows();
    ASSERT_EQ (rows.size(), 127u) << "the oldest frames that fitted are kept";
    EXPECT_EQ (rows.front()->getStringAttribute ("Frame"), "00:00:00.00");
    EXPECT_EQ (rows.back()->getStringAttribute ("Frame"), "00:00:00.06");
}

TEST (MtcReceiver, WithoutAModuleFramesArePublishedButNotLogged)
{
    MtcReceiver receiver;
    ASSERT_EQ (feed (receiver, pieces (labelAt25)), 1);
    // With no host adopted, the flush leaves no pending entries, while the decoded count is still
    // published.
    receiver.flushLog();
    EXPECT_TRUE (receiver.pendingLogEntries.isEmpty());
    EXPECT_EQ (receiver.frameCount.load(), 93'079);
}

TEST (MtcReceiver, AttachingAnIndexBeyondTheDevicesAttachesNothing)
{
    TimeSource::TestClock clock (77'000);
    CapturingLogger log;
    MtcReceiver receiver;

    // An index three past the last available device, so it can never name one.
    receiver.attachInput (juce::MidiInput::getAvailableDevices().size() + 3);

    EXPECT_TRUE (log.getLines().contains ("func_1402"));
    EXPECT_TRUE (receiver.inputName.isEmpty());
    EXPECT_TRUE (receiver.inputIdentifier.isEmpty());
    // attachTime takes the millisecond counter even though no device was attached.
    EXPECT_EQ (receiver.attachTime, 77'000u);

    receiver.detachInput();
    // Detaching writes the same trace line again, so it appears twice.
    EXPECT_EQ (std::count (log.getLines().begin(), log.getLines().end(), "func_1402"), 2);
    EXPECT_EQ (feed (receiver, pieces (labelAt25)), 1) << "decoding does not depend on an attached device";
}

// A cycle completes with piece 7, almost two frames after its label's frame
// began: the frame began when piece 0 came, which is what the frame loop takes.
TEST (MtcReceiver, AFrameBeganWhenPieceZeroOfItsCycleCame)
{
    TimeSource::TestClock clock;
    MtcReceiver receiver;
    const auto origin = TimeSource::highResolutionMs();

    // Two cycles at 25 fps: a piece every 10 ms, a cycle every 80 ms.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        for (const auto& m : pieces (labelAt25))
        {
            receiver.handleIncomingMidiMessage (nullptr, m);
            // Pieces are 10 ms apart, so piece 7 arrives 70 ms after piece 0 and the next cycle's
            // piece 0 at 80 ms; frameBeganMs must hold piece 0's time, not piece 7's.
            clock.advance (10.0);
        }
        ASSERT_TRUE (receiver.newFrame.exchange (false));
        EXPECT_DOUBLE_EQ (receiver.frameBeganMs.load(), origin + cycle * 80.0);
    }

    // A cycle started again by a new piece 0 began with that piece.
    receiver.handleIncomingMidiMessage (nullptr, quarterFrame (0, 4));
    // The stray piece 0 starts a cycle that the next piece 0, 30 ms later, restarts; feed sends
    // the whole cycle at one instant, so frameBeganMs must equal that later time.
    clock.advance (30.0);
    const auto restarted = TimeSource::highResolutionMs();
    feed (receiver, pieces (labelAt25));
    EXPECT_DOUBLE_EQ (receiver.frameBeganMs.load(), restarted);
}
