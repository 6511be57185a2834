/*
 * Tests for ArtTimecodeReceiver. Table-driven datagrams built with the ArtNetPackets helpers check
 * which bytes make a packet acceptable. They also check how its time fields and type byte become
 * the published rate, drop-frame flag, frame count and millisecond position. A second test runs
 * the receiver under a ReceiverHost and holds the event log's lock from another thread. It shows
 * that an accepted packet's record then waits in pendingLogEntries and is written together with
 * the next accepted packet. A last test shows that poll reads nothing when no socket is bound.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ArtNetPackets.h"
#include "codecs/artnet/ArtTimecodeReceiver.h"
#include "core/TimeSource.h"
#include "support/CodecHost.h"

using namespace ArtNetPackets;

TEST (ArtTimecodeReceiver, DatagramsBecomeLabelRateCountAndPosition)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> before; // accepted first, to set a previous rate
        Bytes datagram;
        bool accepted;
        double rate;
        bool dropFrame;
        int frameCount;
        int positionMs;
    };

    // 01:00:00.24 with type 1 (25 fps) is 3,600 s × 25 + 24 = 90,024 frames, and 90,024 × 40 ms =
    // 3,600,960 ms; several cases expect these same numbers because they only alter bytes the
    // receiver must ignore or tolerate.
    const auto base = timecode (1, 0, 0, 24, 1);

    // The ID takes bytes 0 to 7 with a zero at 7, and the OpCode bytes 8 and 9, low byte first, so
    // swapping them is rejected. Drop-frame positions count real frames: 00:01:00.02 is 1,802
    // labels but 1,800 frames, 1,800 × 1001 / 30 = 60,060 ms. Likewise 00:10:00.00 is 18,000 − 18
    // = 17,982 frames, 599,999 ms. Positions are truncated: 23:59:59.29 at 30 gives 86,399,966 ms.
    // 25:61:61.40 at 25 gives (93,721 × 25) + 40 = 2,343,065.
    const Case cases[] = {
        { "type 1 01:00:00.24", {}, base, true, 25, false, 90'024, 3'600'960 },
        { "18 bytes are ignored", {}, resized (base, 18), false, 0, false, 0, 0 },
        { "20 bytes count as their first 19", {}, resized (base, 20), true, 25, false, 90'024, 3'600'960 },
        { "a wrong ID is ignored", {}, with (base, 6, 'x'), false, 0, false, 0, 0 },
        { "the ID's zero byte is checked", {}, with (base, 7, ' '), false, 0, false, 0, 0 },
        { "another OpCode (ArtDmx) is ignored", {}, with (base, 9, 0x50), false, 0, false, 0, 0 },
        { "the OpCode is little-endian", {}, with (with (base, 8, 0x97), 9, 0x00), false, 0, false, 0, 0 },
        { "protocol version 0 and stream id 5 are accepted", {}, with (with (base, 11, 0), 13, 5), true, 25, false, 90'024, 3'600'960 },
        { "type 0 is 24", {}, timecode (10, 20, 30, 12, 0), true, 24, false, 893'532, 37'230'500 },
        { "type 2 is 29.97 drop-frame", {}, timecode (0, 1, 0, 2, 2), true, 30, true, 1'802, 60'060 },
        { "type 3 is 30", {}, timecode (23, 59, 59, 29, 3), true, 30, false, 2'591'999, 86'399'966 },
        { "type 7 keeps the previous rate", { timecode (5, 0, 0, 0, 1) }, timecode (1, 0, 0, 24, 7), true, 25, false, 90'024, 3'600'960 },
        { "type 7 keeps drop-frame", { timecode (5, 0, 0, 0, 2) }, timecode (0, 10, 0, 0, 7), true, 30, true, 18'000, 599'999 },
        { "a rejected datagram leaves the last packet's values", { timecode (5, 0, 0, 0, 1) }, resized (base, 18), false, 25, false, 450'000, 18'000'000 },
        { "fields out of range are published as received", {}, timecode (25, 61, 61, 40, 1), true, 25, false, 2'343'065, 93'722'600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh receiver for each case, so only the case's own `before` packets can set a
        // previous rate.
        ArtTimecodeReceiver receiver;

        for (const auto& packet : c.before)
            ASSERT_TRUE (receiver.acceptDatagram (packet.data(), (int) packet.size(), "10.0.0.9"));

        EXPECT_EQ (receiver.acceptDatagram (c.datagram.data(), (int) c.datagram.size(), "10.0.0.9"), c.accepted);
        EXPECT_EQ (receiver.rate, c.rate);
        EXPECT_EQ (receiver.dropFrame, c.dropFrame);
        EXPECT_EQ (receiver.frameCount, c.frameCount);
        EXPECT_EQ (receiver.positionMs, c.positionMs);
    }
}

TEST (ArtTimecodeReceiver, AcceptedPacketsAreLoggedAtOnceOrWhenTheLogIsFreeAgain)
{
    // The counter starts at 40,000 ms. ExactTime is that counter times ten plus five, 400,005, and
    // after advance(33) it is 400,335, while the wall time moves to 1,700,000,000,533.
    TimeSource::TestClock clock (40'000, 40'000.0, 1'700'000'000'500);
    ReceiverHost host;
    ArtTimecodeReceiver receiver;
    host.adopt (receiver);

    const auto first = timecode (0, 1, 0, 2, 2);
    const auto second = timecode (0, 1, 0, 3, 2);
    const auto foreign = with (first, 9, 0x50);

    // A datagram carrying the ArtDmx OpCode is rejected before any record is made.
    EXPECT_FALSE (receiver.acceptDatagram (foreign.data(), (int) foreign.size(), "10.0.0.8"));
    EXPECT_TRUE (host.rows().empty()) << "ignored datagrams are not logged";

    {
        // A table refresh holds the log's lock: the record waits.
        std::promise<void> held, release;
        std::thread holder ([&]
                            {
                                const juce::ScopedLock l (host.getTop().getEventLog().getLock());
                                held.set_value();
                                release.get_future().wait(); });
        // Waiting on `held` makes sure the other thread owns the log's lock before the receiver
        // tries to log.
        held.get_future().wait();

        EXPECT_TRUE (receiver.acceptDatagram (first.data(), (int) first.size(), "10.0.0.9"));
        // While the log is busy the record is queued, not dropped.
        EXPECT_EQ (receiver.pendingLogEntries.size(), 1);

        release.set_value();
        holder.join();
    }

    clock.advance (33);
    // With the lock free again, this accept writes the queued record and then its own, oldest
    // first, as rows 0 and 1 show.
    EXPECT_TRUE (receiver.acceptDatagram (second.data(), (int) second.size(), "10.0.0.10"));
    // lastFrameTime holds the plain counter value, 40,033, not the tenfold ExactTime.
    EXPECT_EQ (receiver.lastFrameTime.load(), 40'033);

    const auto rows = host.rows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_TRUE (receiver.pendingLogEntries.isEmpty());

    EXPECT_EQ (rows[0]->getStringAttribute ("ExactTime"), "400005");
    EXPECT_EQ (rows[0]->getStringAttribute ("SourceInfo"), "10.0.0.9");
    EXPECT_EQ (rows[0]->getStringAttribute ("Frame"), "00:01:00.02");

    const auto& row = *rows[1];
    EXPECT_EQ (row.getStringAttribute ("ExactTime"), "400335");
    EXPECT_EQ (row.getStringAttribute ("Time"), formatLogTime (1'700'000'000'533).c_str());
    EXPECT_EQ (row.getStringAttribute ("InOut"), "In");
    EXPECT_EQ (row.getStringAttribute ("Source"), "Module 7");
    EXPECT_EQ (row.getStringAttribute ("Type"), "Art-Net");
    EXPECT_EQ (row.getStringAttribute ("SourceInfo"), "10.0.0.10");
    EXPECT_EQ (row.getStringAttribute ("Frame"), "00:01:00.03");
    EXPECT_EQ (row.getStringAttribute ("FPS"), "30");
    EXPECT_EQ (row.getStringAttribute ("DF"), "True");
}

TEST (ArtTimecodeReceiver, PollWithoutABoundSocketReadsNothing)
{
    ArtTimecodeReceiver receiver;
    // Before listen there is no socket, so poll has nothing to read.
    EXPECT_FALSE (receiver.poll());

    // A documentation address that no interface here has: the bind fails silently.
    receiver.interfaceAddress = "192.0.2.1";
    receiver.listen (true);
    EXPECT_FALSE (receiver.isListening());
    EXPECT_FALSE (receiver.poll());
}
