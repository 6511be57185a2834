/*
 * These tests run the processor with a fake play head and a loopback UDP receiver whose port is
 * passed to the processor's constructor. They then read every datagram it sends: timecode
 * datagrams while the host plays, and identification announcements. ProcessorRig wires the play
 * head in, calls prepareToPlay, and processes blocks of 480 samples (10 ms at 48 kHz) by default.
 * blockAt sets the host position before each block. Other tests cover MIDI notes that edit the
 * offset, saving and restoring state including unusable data, and the processor's fixed answers.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace D = DawLinkDatagram;
using Bytes = std::vector<std::uint8_t>;

constexpr double sampleRate = 48000.0;

// An empty position stands for a host that reports no position for the block. set fills in
// seconds, the rounded sample time and the playing flag.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (double seconds, bool playing)
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
        info.setIsPlaying (playing);
        position = info;
    }
};

// The application's side of the link: a socket on a loopback port of the test's own.
struct Receiver
{
    juce::DatagramSocket socket { false };

    // Port 0 lets the system pick a free loopback port, so parallel tests never share one.
    Receiver() { socket.bindToPort (0, "127.0.0.1"); }
    int port() const { return socket.getBoundPort(); }

    // Everything that arrived (the sends are synchronous loopback writes).
    std::vector<Bytes> drain()
    {
        std::vector<Bytes> all;
        // Each wait allows 50 ms for the next datagram, so draining ends after the first quiet 50
        // ms. The 64-byte buffer holds both a 17-byte timecode datagram and a 51-byte
        // announcement.
        while (socket.waitUntilReady (true, 50) == 1)
        {
            Bytes b (64);
            const auto n = socket.read (b.data(), (int) b.size(), false);
            if (n <= 0)
                break;
            b.resize ((size_t) n);
            all.push_back (b);
        }
        return all;
    }

    // Datagrams that do not read as timecode, such as announcements, are skipped. Each remaining
    // label is turned into a frame count at the given rate.
    std::vector<int> timecodeCounts (FrameRate rate)
    {
        std::vector<int> counts;
        for (const auto& b : drain())
            if (const auto tc = D::readTimecode (b.data(), (int) b.size()))
                counts.push_back (frameCountOf (tc->label, rate.fps));
        return counts;
    }
};

struct ProcessorRig
{
    Receiver receiver;
    // Members are built in declaration order, so the receiver already has its port when the
    // processor is constructed.
    MVDAWReaderAudioProcessor processor { receiver.port() };
    FakePlayHead head;
    juce::AudioBuffer<float> audio { 2, 480 };
    juce::MidiBuffer midi;

    ProcessorRig()
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, 480);
    }

    void block (int samples = 480)
    {
        // The buffer is cleared and then 0.5 is written into sample 0, so a silent result later
        // shows the processor itself wrote silence.
        audio.setSize (2, samples, false, false, true);
        audio.applyGain (0.0f);
        audio.setSample (0, 0, 0.5f);
        processor.processBlock (audio, midi);
    }

    void blockAt (double seconds, bool playing, int samples = 480)
    {
        head.set (seconds, playing);
        block (samples);
    }
};

Bytes bytesOf (std::string_view s)
{
    return { s.begin(), s.end() };
}
} // namespace

TEST (MVDAWReaderProcessor, FixedAnswersAndBuses)
{
    MVDAWReaderAudioProcessor p;
    EXPECT_EQ (p.getName(), "MV DAW Reader");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.hasEditor());
    // The id is sent as two bytes, id / 128 then id % 128, so it must stay within the largest
    // value that encoding allows.
    EXPECT_GE (p.getInstanceId(), 0);
    EXPECT_LE (p.getInstanceId(), D::largestInstanceId);
}

TEST (MVDAWReaderProcessor, PositionBecomesTheLabelAtOrAfterIt)
{
    struct Case
    {
        const char* what;
        double seconds;
        FrameRate rate;
        int offsetMs; // applied when not 0
        Bytes tail;   // bytes 10-16 of the one datagram, empty for none
    };

    // The tail holds frames, seconds, minutes and hours, then 0x0C, the nominal rate and a last
    // byte that is 1 only for 29.97 here. For example, 10.001 s × 25 = 250.025 rounds up to frame
    // 251, which is 10 s and 1 frame. 60.060 s at 29.97 is count 1800, which drop-frame labels
    // 00:01:00;02. At 1 s with an offset of -2 s the position is negative, so nothing is sent.
    const Case cases[] = {
        { "10.000 at 25 is frame 250", 10.000, fps25, 0, { 0, 10, 0, 0, 0x0C, 25, 0 } },
        { "10.001 at 25 rounds up to 251", 10.001, fps25, 0, { 1, 10, 0, 0, 0x0C, 25, 0 } },
        { "60.060 at 29.97 is label 00:01:00;02", 60.060, fps2997, 0, { 2, 0, 1, 0, 0x0C, 30, 1 } },
        { "01:02:03.160 at 25", 3723.16, fps25, 0, { 4, 3, 2, 1, 0x0C, 25, 0 } },
        { "offset +1 h at 10 s", 10.0, fps24, 3'600'000, { 0, 10, 0, 1, 0x0C, 24, 0 } },
        { "negative position with the offset is not sent", 1.0, fps25, -2000, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        rig.processor.setRate (c.rate);
        // An offset of 0 is treated as no offset, so the switch stays off in those cases.
        if (c.offsetMs != 0)
        {
            rig.processor.setOffsetEnabled (true);
            rig.processor.setOffset (c.offsetMs);
        }
        rig.blockAt (c.seconds, true);

        const auto got = rig.receiver.drain();
        EXPECT_EQ (rig.audio.getMagnitude (0, rig.audio.getNumSamples()), 0.0f) << "the output is silence";
        if (c.tail.empty())
        {
            EXPECT_TRUE (got.empty());
            continue;
        }

        ASSERT_EQ (got.size(), 1u);
        const auto id = rig.processor.getInstanceId();
        // The expected datagram is the 8-byte prefix, two id bytes and seven tail bytes, 17 bytes
        // in all.
        Bytes expected = bytesOf ("orvix_tc");
        expected.push_back ((std::uint8_t) (id / 128));
        expected.push_back ((std::uint8_t) (id % 128));
        expected.insert (expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ (got[0], expected);
    }
}

TEST (MVDAWReaderProcessor, OneDatagramPerFrameWhilePlayingNoneWhileStopped)
{
    ProcessorRig rig;
    rig.processor.setRate (fps25);

    // One second of 10 ms blocks from 0: every frame once, in order. Frame 0
    // equals the count the processor starts with, so it is not new.
    for (int i = 0; i < 100; ++i)
        rig.blockAt (i * 0.01, true);
    // 0.01 s is 0.25 of a frame, which rounds up to frame 1, and 0.99 s gives 24.75, which rounds
    // up to frame 25. So the 100 blocks send frames 1 to 25, each exactly once.
    std::vector<int> expected;
    for (int n = 1; n <= 25; ++n)
        expected.push_back (n);
    EXPECT_EQ (rig.receiver.timecodeCounts (fps25), expected);
    EXPECT_TRUE (rig.processor.isHostPlaying());

    // Blocks at one position send one datagram.
    rig.blockAt (20.0, true);
    rig.blockAt (20.0, true);
    // 20 s × 25 = frame 500. The second block at the same position adds nothing.
    EXPECT_EQ (rig.receiver.timecodeCounts (fps25), std::vector<int> { 500 });

    // A stopped host that relocates sends nothing and clears the flag.
    rig.blockAt (30.0, false);
    rig.blockAt (40.0, false);
    EXPECT_TRUE (rig.receiver.drain().empty());
    EXPECT_FALSE (rig.processor.isHostPlaying());
    EXPECT_EQ (rig.processor.getHostPositionMs(), 40'000);

    // Starting again where it stopped: the first frame after is sent.
    rig.blockAt (40.0, true);
    rig.blockAt (40.04, true);
    // Only 40.04 s × 25 = 1001 arrives, so the block at 40.0 s, frame 1000, sent nothing.
    EXPECT_EQ (rig.receiver.timecodeCounts (fps25), std::vector<int> { 1001 });
}

TEST (MVDAWReaderProcessor, BlocksWithoutAPositionCarryTheLastOneOn)
{
    ProcessorRig rig;
    rig.processor.setRate (fps25);

    // As JUCE's LV2 wrapper under jalv: a position only when the transport changes.
    rig.blockAt (10.0, true, 1920); // 40 ms blocks: one frame each
    rig.head.position = juce::nullopt;
    for (int i = 0; i < 5; ++i)
        rig.block (1920);
    // With no position reported, the processor advances its own position by each block's length.
    // Five 40 ms blocks move it from 10.0 s to 10.2 s, so frames 251 to 255 follow frame 250.
    EXPECT_EQ (rig.receiver.timecodeCounts (fps25), (std::vector<int> { 250, 251, 252, 253, 254, 255 }));
    EXPECT_EQ (rig.processor.getHostPositionMs(), 10'200);

    // A real position always wins.
    rig.blockAt (100.0, true, 1920);
    rig.head.position = juce::nullopt;
    rig.block (1920);
    // The carried position restarts from the reported 100 s, so the next block sends 2501.
    EXPECT_EQ (rig.receiver.timecodeCounts (fps25), (std::vector<int> { 2500, 2501 }));

    // Stopped: the position stays where the host left it and nothing is sent.
    rig.blockAt (100.5, false, 1920);
    rig.head.position = juce::nullopt;
    for (int i = 0; i < 5; ++i)
        rig.block (1920);
    EXPECT_TRUE (rig.receiver.drain().empty());
    EXPECT_EQ (rig.processor.getHostPositionMs(), 100'500);
    EXPECT_FALSE (rig.processor.isHostPlaying());
}

TEST (MVDAWReaderProcessor, WithoutAnyPositionTheHostIsAtZero)
{
    ProcessorRig rig;
    rig.processor.setPlayHead (nullptr);
    for (int i = 0; i < 10; ++i)
        rig.block();
    EXPECT_TRUE (rig.receiver.drain().empty());
    EXPECT_EQ (rig.processor.getHostPositionMs(), 0);
}

TEST (MVDAWReaderProcessor, MidiNotesSetTheOffset)
{
    constexpr int h = 3'600'000, m = 60'000, s = 1000;

    struct Case
    {
        const char* what;
        int hostMs, offsetMs;
        int note, velocity;
        int expectedPositionMs; // host + offset after the note
    };

    // A note edits one field of host plus offset, and the processor keeps the difference as the
    // new offset. For example, with host 5 h and offset 10 min, note 2 velocity 7 turns 5:10:00
    // into 7:10:00, so the offset becomes 2 h 10 min. With host 35 s and offset 250 ms, note 0
    // velocity 20 gives exactly 20 s.
    const Case cases[] = {
        { "note 1 v30 sets the minutes", 1 * h, 5 * m + 10 * s + 500, 1, 30, 1 * h + 30 * m + 10 * s + 500 },
        { "note 1 v60 clears the minutes", 1 * h, 5 * m + 10 * s + 500, 1, 60, 1 * h + 10 * s + 500 },
        { "note 2 v30 clears the hours", 5 * h, 10 * m, 2, 30, 10 * m },
        { "note 2 v7 sets the hours", 5 * h, 10 * m, 2, 7, 7 * h + 10 * m },
        { "note 0 v20 sets the seconds, drops the milliseconds", 35 * s, 250, 0, 20, 20 * s },
        { "note 0 v70 clears the seconds, keeps the rest", 1 * m, 35 * s + 250, 0, 70, 1 * m + 250 },
        { "note 3 clears the offset", 1 * h, 5 * m, 3, 1, 1 * h },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        rig.processor.setOffset (c.offsetMs);
        // This stopped block tells the processor the host position, which each note needs because
        // it edits host plus offset.
        rig.blockAt (c.hostMs / 1000.0, false);
        rig.midi.addEvent (juce::MidiMessage::noteOn (16, c.note, (juce::uint8) c.velocity), 0);
        rig.blockAt (c.hostMs / 1000.0, false);
        EXPECT_EQ (c.hostMs + rig.processor.getOffset(), c.expectedPositionMs);
        EXPECT_TRUE (rig.midi.isEmpty()) << "the MIDI buffer is emptied";
        EXPECT_FALSE (rig.processor.isOffsetEnabled()) << "notes never switch the offset on";
    }

    // Velocity 0 is a note-off; other notes do nothing.
    ProcessorRig rig;
    rig.processor.setOffset (1234);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 3, (juce::uint8) 0), 0);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 4, (juce::uint8) 100), 0);
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 3, 100), 0);
    rig.block();
    EXPECT_EQ (rig.processor.getOffset(), 1234);
}

TEST (MVDAWReaderProcessor, StateKeepsEverySettingButNotTheIdentifier)
{
    MVDAWReaderAudioProcessor saved;
    saved.setOffsetEnabled (true);
    saved.setOffset (-2500);
    saved.setInstanceName ("Stage Left");
    saved.setRate (fps2997);
    saved.setClockMode (2);

    juce::MemoryBlock state;
    saved.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // The saved attributes carry no instance identifier. A drop-frame rate is stored with the flag
    // fps2997 and 30 for both fpsVal and fps.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<state offsetenabled=\"1\" offsetval=\"-2500\" name=\"Stage Left\" offsetmsf=\"0\" fps2997=\"1\" clockMode=\"2\" fpsVal=\"30\" fps=\"30\"/>");

    MVDAWReaderAudioProcessor restored;
    EXPECT_FALSE (restored.wasStateRestored());
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (restored.wasStateRestored());
    EXPECT_TRUE (restored.isOffsetEnabled());
    EXPECT_EQ (restored.getOffset(), -2500);
    EXPECT_EQ (restored.getInstanceName(), "Stage Left");
    EXPECT_EQ (restored.getRate(), fps2997);
    EXPECT_EQ (restored.getRateValue(), 29.97);
    EXPECT_EQ (restored.getClockMode(), 2);
    EXPECT_EQ (restored.getFpsVal(), 30);

    // The identifier is the restoring instance's own, drawn at its construction.
    const auto& id = restored.getIdentificationDatagram();
    // Bytes 8 and 9 follow the 8-byte prefix and hold the id in two parts.
    EXPECT_EQ (D::instanceIdOf (id[8], id[9]), restored.getInstanceId());
    const auto read = D::readIdentification (id.data(), (int) id.size());
    ASSERT_TRUE (read.has_value());
    // The name field is 40 characters long: "Stage Left" is 10, padded with 30 spaces.
    EXPECT_EQ (read->name, "Stage Left" + std::string (30, ' '));
}

TEST (MVDAWReaderProcessor, RestoringUnusableStatesKeepsWhatWorks)
{
    struct Case
    {
        const char* what;
        std::string xml; // empty: not the framework's binary form at all
        FrameRate expectedRate;
        juce::String expectedName;
        bool asStored = false; // the text put in the binary form as it stands, unparsed
    };

    // Texts the framework's XML parser cannot take: it recursed once per
    // level into a stack overflow, and looped forever on the other.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<state>";
    const std::string loops = "<state name=\"a\"/\xff\xff<?xml version=\"1.0\" encoding=\"UTF-\xff\xff><!-- c --><![CDATA[<x>]]></Confi8\"?>g\n\n<Conf>ig>\n  <l";

    // In the cases that keep "Before", nothing is taken from the data. The rest take the name. An
    // fps that is missing, 0 or 27 leaves the rate at 25, and the drop-frame flag alone selects
    // 29.97.
    const Case cases[] = {
        { "garbage bytes", "", fps25, "Before" },
        { "another root", "<other fps=\"30\" name=\"X\"/>", fps25, "Before" },
        { "fps missing", "<STATE name=\"N\"/>", fps25, "N" },
        { "fps 0", "<state fps=\"0\" fpsVal=\"0\" name=\"N\"/>", fps25, "N" },
        { "fps 27", "<state fps=\"27\" name=\"N\"/>", fps25, "N" },
        { "drop-frame wins over a rate of 25", "<state fps=\"25\" fps2997=\"1\" name=\"N\"/>", fps2997, "N" },
        { "offset far beyond a day is bounded", "<state fps=\"24\" offsetval=\"2000000000\" name=\"N\"/>", fps24, "N" },
        { "nested 100000 deep", deep, fps25, "Before", true },
        { "malformed text the parser loops on", loops, fps25, "Before", true },
        { "a stored length beyond the data", "<state fps=\"30\" name=\"N\"/>", fps30, "N", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Receiver receiver;
        MVDAWReaderAudioProcessor p { receiver.port() };
        p.setRate (fps25);
        p.setInstanceName ("Before");

        juce::MemoryBlock data;
        if (c.xml.empty())
            data.append ("\x01\x02\x03garbage", 10);
        else if (c.asStored)
        {
            // Both header words are written in little-endian order. The second is the length,
            // which claims 1000 more bytes than actually follow.
            const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                            juce::ByteOrder::swapIfBigEndian ((juce::uint32) c.xml.size() + 1000) };
            data.append (header, sizeof (header));
            data.append (c.xml.data(), c.xml.size());
        }
        else
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (c.xml), data);

        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_TRUE (p.wasStateRestored());
        EXPECT_EQ (p.getRate(), c.expectedRate);
        EXPECT_EQ (p.getInstanceName(), c.expectedName);
        // The offset stays within the processor's largest offset, even for a stored value of
        // 2,000,000,000 ms.
        EXPECT_LE (std::abs (p.getOffset()), MVDAWReaderAudioProcessor::largestOffsetMs);

        // Whatever was restored, a playing block sends a well-formed label.
        FakePlayHead head;
        head.set (3600.0, true);
        p.setPlayHead (&head);
        p.prepareToPlay (sampleRate, 480);
        juce::AudioBuffer<float> audio (2, 480);
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        // Every datagram received must parse as timecode, with a frame number below the rate it
        // names.
        for (const auto& b : receiver.drain())
        {
            const auto tc = D::readTimecode (b.data(), (int) b.size());
            ASSERT_TRUE (tc.has_value());
            EXPECT_LT (tc->label.frames, tc->rate.fps);
        }
    }
}

TEST (MVDAWReaderProcessor, AnnouncementCarriesIdentifierAndName)
{
    Receiver receiver;
    MVDAWReaderAudioProcessor p { receiver.port() };
    const std::string longName = "A name of forty-five characters, cut at 40.";
    p.setInstanceName (longName + "xy");
    p.announce();

    const auto got = receiver.drain();
    ASSERT_EQ (got.size(), 1u);
    // 51 bytes covers the 8-byte prefix, two id bytes, the 40-character name and one final byte at
    // index 50.
    ASSERT_EQ (got[0].size(), 51u);
    const auto read = D::readIdentification (got[0].data(), (int) got[0].size());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->instanceId, p.getInstanceId());
    EXPECT_EQ (read->name, (longName + "xy").substr (0, 40));
    EXPECT_EQ (got[0][50], 0x0C);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    // The datagram cuts the name to 40 characters, but the saved state keeps it whole.
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->getStringAttribute ("name"),
               juce::String (longName + "xy"))
        << "the full name is saved";
}
