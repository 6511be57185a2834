/*
 * Runs the Art-Net timecode receiver against real UDP traffic inside an isolated network
 * namespace, and skips when no namespace can be made. Sockets are created inside a
 * NetworkNamespace::Scope so they belong to that namespace, even though they are used after the
 * scope ends. Hand-built datagrams from ArtNetPackets, or packets sent by a running OLA daemon,
 * reach the receiver, which the tests poll as its timer would. The checks cover port sharing,
 * reading one datagram per poll, filtering by length and opcode, binding to one address against
 * all interfaces, decoding, and the log rows a host keeps.
 */
#include <gtest/gtest.h>

#include "ArtNetPackets.h"
#include "codecs/artnet/ArtTimecodeReceiver.h"
#include "core/TimeSource.h"
#include "support/CodecHost.h"
#include "support/NetworkNamespace.h"
#include "support/OlaDaemon.h"
#include "support/TempFolder.h"

using namespace ArtNetPackets;

namespace
{
// Polls as the receiver module's 1 ms timer does, until a packet that
// `wanted` approves of is accepted or the time is up.
bool pollUntil (ArtTimecodeReceiver& receiver, const std::function<bool()>& wanted, std::uint32_t timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // After an accepted packet the loop polls again without sleeping, so queued datagrams are
        // drained back to back. It sleeps only when nothing was accepted.
        if (receiver.poll())
        {
            if (wanted())
                return true;
            continue;
        }
        juce::Thread::sleep (1);
    }
    return false;
}

// Every frame count accepted within the time.
std::vector<int> acceptedFor (ArtTimecodeReceiver& receiver, std::uint32_t ms)
{
    std::vector<int> counts;
    pollUntil (
        receiver, [&]
        {
                   // Returning false keeps the poll loop going, so every packet accepted before
                   // the time runs out is collected.
                   counts.push_back (receiver.frameCount);
                   return false; },
        ms);
    return counts;
}

void send (juce::DatagramSocket& socket, const char* host, const Bytes& datagram)
{
    // The test fails here unless the whole datagram was written.
    ASSERT_EQ (socket.write (host, ArtTimecodeReceiver::port, datagram.data(), (int) datagram.size()), (int) datagram.size());
}
} // namespace

TEST (ArtTimecodeReceiverEndToEnd, SharesThePortAndReadsOneDatagramPerPoll)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    ArtTimecodeReceiver receiver, neighbour;
    std::unique_ptr<juce::DatagramSocket> peer;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        // Both receivers listen inside the namespace, so they bind its loopback. The peer socket
        // is created there too, without broadcast.
        receiver.listen (true);
        neighbour.listen (true);
        peer = std::make_unique<juce::DatagramSocket> (false);
    }

    ASSERT_TRUE (receiver.isListening());
    EXPECT_TRUE (neighbour.isListening()) << "a second listener shares 127.0.0.1:6454";
    neighbour.listen (false);
    EXPECT_FALSE (neighbour.isListening());

    // The datagrams are: 18 bytes, one short of a full packet; 20 bytes, one byte extra; a normal
    // packet; one whose opcode byte at offset 9 is changed to 0x50; and another normal packet.
    send (*peer, "127.0.0.1", resized (timecode (0, 0, 0, 1, 1), 18));
    send (*peer, "127.0.0.1", resized (timecode (0, 0, 0, 2, 1), 20));
    send (*peer, "127.0.0.1", timecode (0, 0, 0, 3, 1));
    send (*peer, "127.0.0.1", with (timecode (0, 0, 0, 4, 1), 9, 0x50));
    send (*peer, "127.0.0.1", timecode (0, 0, 0, 5, 1));

    // Only frames 2, 3 and 5 are accepted: the short packet and the one with the foreign opcode
    // are dropped.
    EXPECT_EQ (acceptedFor (receiver, 500), (std::vector<int> { 2, 3, 5 })) << "each datagram on its own: short and foreign ones ignored, long ones cut";
    // All datagrams have been read, so a further poll accepts nothing.
    EXPECT_FALSE (receiver.poll());

    {
        NetworkNamespace::Scope inside (ns);
        receiver.listen (true);
    }
    ASSERT_TRUE (receiver.isListening()) << "listening again replaces the socket";
    send (*peer, "127.0.0.1", timecode (0, 0, 0, 6, 1));
    EXPECT_TRUE (pollUntil (receiver, [&]
                            { return receiver.frameCount == 6; }));
}

TEST (ArtTimecodeReceiverEndToEnd, BoundToAnAddressItMissesBroadcastsOnAllInterfacesItGetsThem)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    std::string error;
    ASSERT_TRUE (ns.addVethPair ("10.77.0.1/24", "10.77.0.255", error)) << error;

    ArtTimecodeReceiver receiver;
    receiver.interfaceAddress = "10.77.0.1";
    std::unique_ptr<juce::DatagramSocket> peer;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        receiver.listen (true);
        // This peer is created with broadcasting on so it can send to 10.77.0.255.
        peer = std::make_unique<juce::DatagramSocket> (true);
    }
    ASSERT_TRUE (receiver.isListening());

    send (*peer, "10.77.0.255", timecode (0, 0, 0, 1, 1));
    send (*peer, "10.77.0.1", timecode (0, 0, 0, 2, 1));
    EXPECT_EQ (acceptedFor (receiver, 500), (std::vector<int> { 2 })) << "only the packet sent to the bound address";

    // Listening again with the new address takes effect only when the socket is replaced.
    receiver.interfaceAddress = ArtTimecodeReceiver::allInterfaces;
    {
        NetworkNamespace::Scope inside (ns);
        receiver.listen (true);
    }
    ASSERT_TRUE (receiver.isListening());

    send (*peer, "10.77.0.255", timecode (0, 0, 0, 3, 1));
    send (*peer, "10.77.0.1", timecode (0, 0, 0, 4, 1));
    EXPECT_EQ (acceptedFor (receiver, 500), (std::vector<int> { 3, 4 }));
}

TEST (ArtTimecodeReceiverEndToEnd, DecodesTimecodeThatOlaSends)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();
    if (! OlaDaemon::isInstalled())
        GTEST_SKIP() << "needs OLA (package ola)";

    OlaDaemon olad (ns);
    ASSERT_TRUE (olad.started()) << olad.whyNotStarted();

    ReceiverHost host;
    ArtTimecodeReceiver receiver;
    // Adopting the receiver lets the host collect the log rows checked at the end.
    host.adopt (receiver);
    receiver.interfaceAddress = ArtTimecodeReceiver::allInterfaces;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        receiver.listen (true);
    }
    ASSERT_TRUE (receiver.isListening());

    struct Case
    {
        const char* format;
        const char* label;
        double rate;
        bool dropFrame;
        int frameCount;
        int positionMs;
    };

    // For EBU, 01:02:03:04 at 25 fps is 3,723 s × 25 + 4 = 93,079 frames and 3,723,000 + 4 × 40 =
    // 3,723,160 ms. For SMPTE, 29 frames of 33.3 ms come to 966 ms.
    const Case cases[] = {
        { "EBU", "01:02:03:04", 25, false, 93'079, 3'723'160 },
        { "FILM", "10:20:30:12", 24, false, 893'532, 37'230'500 },
        { "DF", "00:01:00:02", 30, true, 1'802, 60'060 },
        { "SMPTE", "23:59:59:29", 30, false, 2'591'999, 86'399'966 },
    };

    // This single 60 s deadline covers both the wait for the daemon and every case below.
    const auto deadline = juce::Time::getMillisecondCounter() + 60'000;
    while (! olad.isAnswering() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);
    ASSERT_TRUE (olad.isAnswering()) << olad.log();

    // Its Art-Net node may start a little later: the first sends repeat until a packet arrives.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        bool received = false;

        while (! received && juce::Time::getMillisecondCounter() < deadline)
        {
            // ola_timecode runs inside the namespace as the daemon's user, and its output is
            // folded into the result.
            const auto sent = ns.run (std::string (OlaDaemon::asOladUser) + "/usr/bin/ola_timecode -f " + c.format + " " + c.label + " 2>&1");
            // A case counts as received only if the command succeeded and the expected frame count
            // arrived within 1 s. Otherwise the command is sent again.
            received = sent.exitCode == 0 && pollUntil (
                                                 receiver, [&]
                                                 { return receiver.frameCount == c.frameCount; },
                                                 1000);
        }

        ASSERT_TRUE (received) << "olad log:\n"
                               << olad.log();
        EXPECT_EQ (receiver.rate, c.rate);
        EXPECT_EQ (receiver.dropFrame, c.dropFrame);
        EXPECT_EQ (receiver.positionMs, c.positionMs);
    }

    const auto rows = host.rows();
    // The log writes the frame with a dot before the frames, so the EBU case shows up as
    // "01:02:03.04".
    const auto ebu = std::find_if (rows.begin(), rows.end(), [] (auto* row)
                                   { return row->getStringAttribute ("Frame") == "01:02:03.04"; });
    ASSERT_NE (ebu, rows.end());
    EXPECT_EQ ((*ebu)->getStringAttribute ("InOut"), "In");
    EXPECT_EQ ((*ebu)->getStringAttribute ("Type"), "Art-Net");
    EXPECT_EQ ((*ebu)->getStringAttribute ("SourceInfo"), "10.77.0.1");
    EXPECT_EQ ((*ebu)->getStringAttribute ("FPS"), "25");
    EXPECT_EQ ((*ebu)->getStringAttribute ("DF"), "False");
}
