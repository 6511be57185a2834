/*
 * Unit tests for ArtTimecodeSender that put nothing on the network. Each case sets the rate, the
 * running and enabled flags and the frame counter, then calls sendFrame once. It then checks the
 * packet's time and type bytes, the counter afterwards and whether a record was logged. Another
 * test uses a test clock to check the fields of outgoing records, which wait in the sender until
 * flushLog. A threaded test changes the destination while another thread keeps calling sendFrame,
 * and a last one checks that construction writes its trace line.
 */
#include <gtest/gtest.h>

#include <thread>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "core/TimeSource.h"
#include "support/CapturingLogger.h"
#include "support/CodecHost.h"

namespace
{
// An IPv6 literal resolves without any lookup but never to an address the
// IPv4 socket can reach, so these tests put nothing on the wire.
constexpr const char* nowhere = "::1";

// Returns packet bytes 14 to 18 in order: frames, seconds, minutes, hours and type.
std::vector<int> timeFieldsAndType (const ArtTimecodeSender& sender)
{
    const auto& p = sender.getPacket();
    return { p[14], p[15], p[16], p[17], p[18] };
}
} // namespace

TEST (ArtTimecodeSender, EachFrameFillsThePacketFromTheCounter)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        bool running, enabled;
        int counter;
        std::vector<int> fields; // frames, seconds, minutes, hours, type
        int counterAfter;
        bool logged;
    };

    // At 29.97 the counter becomes a label that skips ;00 and ;01 in minutes not divisible by ten,
    // so 1,800 and 1,801 both show 00:01:00.02 and leave 1,803, while 18,000 is minute ten and
    // keeps 00. 50 fps has no type of its own, so the byte keeps the 3 a new packet starts with;
    // 100 frames at 50 are 2 s. A negative counter still sets the type byte (1 for 25) but leaves
    // the time fields at zero and advances by one. A disabled sender still applies the skip to the
    // counter; a stopped one touches nothing.
    const Case cases[] = {
        { "29.97: 1800 skips to 00:01:00.02", fps2997, true, true, 1'800, { 2, 0, 1, 0, 2 }, 1'803, true },
        { "29.97: 1801 skips to 00:01:00.02", fps2997, true, true, 1'801, { 2, 0, 1, 0, 2 }, 1'803, true },
        { "29.97: the tenth minute keeps 00", fps2997, true, true, 18'000, { 0, 0, 10, 0, 2 }, 18'001, true },
        { "25: 01:02:03.04", fps25, true, true, 93'079, { 4, 3, 2, 1, 1 }, 93'080, true },
        { "24: 10:20:30.12", fps24, true, true, 893'532, { 12, 30, 20, 10, 0 }, 893'533, true },
        { "30: 23:59:59.29", fps30, true, true, 2'591'999, { 29, 59, 59, 23, 3 }, 2'592'000, true },
        { "another rate keeps the type byte", { 50, false }, true, true, 100, { 0, 2, 0, 0, 3 }, 101, true },
        { "a negative counter is not sent", fps25, true, true, -3, { 0, 0, 0, 0, 1 }, -2, false },
        { "not enabled: nothing sent, the counter still moves", fps2997, true, false, 1'800, { 0, 0, 0, 0, 3 }, 1'803, false },
        { "not running: nothing at all", fps2997, false, true, 1'800, { 0, 0, 0, 0, 3 }, 1'800, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SenderHost host;
        ArtTimecodeSender sender;
        host.adopt (sender);
        sender.setDestination (nowhere);

        EXPECT_EQ (timeFieldsAndType (sender), (std::vector<int> { 0, 0, 0, 0, 3 })) << "a new sender says 00:00:00.00 at 30";

        sender.fps = c.rate.fps;
        sender.dropFrame = c.rate.dropFrame;
        sender.running = c.running;
        sender.enabled = c.enabled;
        sender.frameCounter = c.counter;
        sender.sendFrame();

        EXPECT_EQ (timeFieldsAndType (sender), c.fields);
        EXPECT_EQ (sender.frameCounter.load(), c.counterAfter);

        const auto& p = sender.getPacket();
        // The first 14 bytes never change with the case: the ID ending in a zero, the OpCode with
        // its low byte first, and four further bytes.
        EXPECT_EQ (std::vector<int> (p.begin(), p.begin() + 14),
                   (std::vector<int> { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0, 14, 0, 0 }));

        sender.flushLog();
        EXPECT_EQ (host.rows().size(), c.logged ? 1u : 0u);
    }
}

TEST (ArtTimecodeSender, FramesToAnUnreachableDestinationAreStillLogged)
{
    TimeSource::TestClock clock (9'000, 9'000.0, 1'700'000'000'250);
    SenderHost host;
    ArtTimecodeSender sender;
    host.adopt (sender);
    sender.setDestination (nowhere);
    sender.fps = 25;
    sender.running = true;
    sender.enabled = true;
    sender.frameCounter = 93'079;

    sender.sendFrame();
    clock.advance (40);
    // The counter moves from 93,079 to 93,080, which is 01:02:03.05.
    sender.sendFrame(); // the module would have set the counter; the codec's own +1 does the same here

    EXPECT_TRUE (host.rows().empty()) << "records wait for the module's timer";
    sender.flushLog();

    const auto rows = host.rows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0]->getStringAttribute ("Frame"), "01:02:03.04");

    const auto& row = *rows[1];
    // 90400 is the counter after advance(40), 9,040, times ten, and the wall time has moved by the
    // same 40 ms to ...290.
    EXPECT_EQ (row.getStringAttribute ("ExactTime"), "90400");
    EXPECT_EQ (row.getStringAttribute ("Time"), formatLogTime (1'700'000'000'290).c_str());
    EXPECT_EQ (row.getStringAttribute ("InOut"), "Out");
    EXPECT_EQ (row.getStringAttribute ("Source"), "Module 7");
    EXPECT_EQ (row.getStringAttribute ("Type"), "Art-Net");
    // The unreachable destination's text still appears as SourceInfo, though nothing went out.
    EXPECT_EQ (row.getStringAttribute ("SourceInfo"), nowhere);
    EXPECT_EQ (row.getStringAttribute ("Frame"), "01:02:03.05");
    EXPECT_EQ (row.getStringAttribute ("FPS"), "25");
    EXPECT_EQ (row.getStringAttribute ("DF"), "False");
}

TEST (ArtTimecodeSender, TheDestinationCanChangeWhileTheSenderThreadSends)
{
    ArtTimecodeSender sender;
    sender.setDestination (nowhere);
    sender.fps = 30;
    sender.running = true;
    sender.enabled = true;

    std::atomic<bool> stop { false };
    std::thread senderThread ([&]
                              {
                                  while (! stop)
                                      sender.sendFrame(); });

    // Cycles through two IPv6 literals, a 300-character name and the empty string; the last of the
    // 2,000 changes is index 1,999 % 4 = 3, the empty string, which getDestination must return.
    const juce::String texts[] = { "::1", "::2", juce::String::repeatedString ("f", 300), "" };
    for (int i = 0; i < 2000; ++i)
    {
        sender.setDestination (texts[i % 4]);

        // Let the sender thread send at least once between two changes.
        const auto before = sender.frameCounter.load();
        // The wait is capped at a million yields, so the loop cannot hang if the counter stops
        // moving.
        for (int spins = 0; sender.frameCounter.load() == before && spins < 1'000'000; ++spins)
            std::this_thread::yield();
    }

    stop = true;
    senderThread.join();

    EXPECT_EQ (sender.getDestination(), "");
    EXPECT_GT (sender.frameCounter.load(), 0);
}

TEST (ArtTimecodeSender, ConstructionWritesItsTraceLine)
{
    CapturingLogger log;
    ArtTimecodeSender sender;
    // Constructing the sender must write a line containing this token to the captured log.
    EXPECT_TRUE (log.getLines().contains ("func_2201"));
}
