#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "engines/DawLinkSocket.h"
#include "support/DawLinkPackets.h"
#include "support/Wait.h"

namespace
{
namespace P = DawLinkPackets;

// A DAW-link socket on a port the kernel chose, that keeps what it hands on,
// and a plug-in's socket sending to it.
struct DawLinkSocketTest : ::testing::Test
{
    struct Delivery
    {
        int size;
        // The whole buffer, to show what a shorter datagram leaves behind.
        std::array<juce::uint8, DawLinkSocket::bufferSize> buffer;
    };
    std::vector<Delivery> delivered;
    DawLinkSocket link { [this] (const juce::uint8* data, int size)
                         {
                             Delivery d { size, {} };
                             std::copy (data, data + DawLinkSocket::bufferSize, d.buffer.begin());
                             delivered.push_back (d);
                         } };
    juce::DatagramSocket plugIn { false };
    int port = -1;

    void SetUp() override
    {
        ASSERT_TRUE (link.bind (0));
        port = link.getBoundPort();
        ASSERT_GT (port, 0);
    }

    void send (const std::vector<std::uint8_t>& d)
    {
        ASSERT_EQ (plugIn.write ("127.0.0.1", port, d.data(), (int) d.size()), (int) d.size());
    }

    // Ticks until `count` datagrams in all have been handed on; what each tick handed on.
    std::vector<int> tickUntilDelivered (size_t count)
    {
        std::vector<int> perTick;
        waitUntil ([&]
                   {
                       perTick.push_back (link.readQueued());
                       return delivered.size() >= count; },
                   5000, 1);
        return perTick;
    }

    std::vector<int> deliveredSizes() const
    {
        std::vector<int> sizes;
        for (const auto& d : delivered)
            sizes.push_back (d.size);
        return sizes;
    }
};

std::vector<std::uint8_t> bytes (int size, std::uint8_t value)
{
    return std::vector<std::uint8_t> ((size_t) size, value);
}
} // namespace

// A flood is read a bounded number of datagrams per tick, so the message
// thread keeps time for keys and OSC between ticks. What the socket's buffer
// cannot hold of it is lost at the tail; the rest comes in order.
TEST_F (DawLinkSocketTest, EachTickReadsABoundedNumberOfDatagrams)
{
    constexpr int sent = 200;
    for (int n = 1; n <= sent; ++n)
        send (P::timecodeOfCount (2, 1000 + n, fps25));

    std::vector<int> perTick;
    for (int ticks = 0; ticks < 100; ++ticks)
    {
        perTick.push_back (link.readQueued());
        if (perTick.back() == 0)
            break;
    }

    const auto total = (int) delivered.size();
    EXPECT_GT (perTick.front(), 0);
    EXPECT_LE (*std::max_element (perTick.begin(), perTick.end()), DawLinkSocket::maximumReadsPerTick);
    EXPECT_GT (total, DawLinkSocket::maximumReadsPerTick) << "the rest came with the following ticks";
    EXPECT_GT (perTick.size(), 2u);
    for (int i = 0; i < total; ++i)
    {
        const auto expected = P::timecodeOfCount (2, 1000 + i + 1, fps25);
        ASSERT_TRUE (std::equal (expected.begin(), expected.end(), delivered[(size_t) i].buffer.begin())) << "datagram " << i;
    }
}

// A datagram too short to judge ends the tick's reading; what follows it
// comes with the next tick. A longer one than the buffer is cut to it.
TEST_F (DawLinkSocketTest, AShortDatagramEndsTheTick)
{
    struct Case
    {
        const char* name;
        int size;
        bool handedOn;
        int sizeHandedOn;
    };
    const Case cases[] = {
        { "empty", 0, false, 0 },
        { "oneByteShort", DawLinkSocket::minimumDatagram - 1, false, 0 },
        { "shortestJudged", DawLinkSocket::minimumDatagram, true, DawLinkSocket::minimumDatagram },
        { "longerThanTheBuffer", DawLinkSocket::bufferSize + 9, true, DawLinkSocket::bufferSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        delivered.clear();
        const auto timecode = P::timecodeOfCount (2, 250, fps25);
        send (timecode);
        send (bytes (c.size, 0x55));
        send (timecode);

        const auto expected = c.handedOn ? std::vector<int> { (int) timecode.size(), c.sizeHandedOn, (int) timecode.size() }
                                         : std::vector<int> { (int) timecode.size(), (int) timecode.size() };
        const auto perTick = tickUntilDelivered (expected.size());
        EXPECT_EQ (deliveredSizes(), expected);
        if (! c.handedOn)
        {
            EXPECT_GE (perTick.size(), 2u) << "the datagram after the short one waited for the next tick";
        }
        EXPECT_EQ (link.readQueued(), 0) << "nothing left over";
    }
}

// Each datagram is read over the start of one buffer: bytes a shorter one
// does not cover stay from the one before, and a discarded backlog leaves
// the buffer cleared.
TEST_F (DawLinkSocketTest, AShorterDatagramLeavesTheBytesOfTheOneBefore)
{
    send (bytes (DawLinkSocket::bufferSize, 0xaa));
    send (bytes (17, 0x11));
    tickUntilDelivered (2);
    ASSERT_EQ (deliveredSizes(), (std::vector<int> { DawLinkSocket::bufferSize, 17 }));

    std::array<juce::uint8, DawLinkSocket::bufferSize> expected;
    expected.fill (0xaa);
    std::fill_n (expected.begin(), 17, 0x11);
    EXPECT_EQ (delivered[1].buffer, expected);

    // A datagram taken without the socket (as a fuzzer hands one over) meets the same buffer.
    const auto shorter = bytes (15, 0x22);
    ASSERT_TRUE (link.takeDatagram (shorter.data(), (int) shorter.size()));
    std::fill_n (expected.begin(), 15, 0x22);
    EXPECT_EQ (delivered[2].buffer, expected);

    link.discardBacklog();
    ASSERT_TRUE (link.takeDatagram (shorter.data(), (int) shorter.size()));
    expected.fill (0);
    std::fill_n (expected.begin(), 15, 0x22);
    EXPECT_EQ (delivered[3].buffer, expected);
}

// Datagrams that queued while nobody read them are stale: discarding throws
// all of them away, empty ones included, which the framework's read could
// not tell from an empty queue.
TEST_F (DawLinkSocketTest, DiscardingTheBacklogLeavesOnlyWhatArrivesAfter)
{
    send (P::identification (1, "Stale"));
    send ({});
    send (bytes (3, 0x01));
    send (P::timecodeOfCount (1, 12 * 25, fps25));

    link.discardBacklog();
    EXPECT_EQ (link.readQueued(), 0);
    EXPECT_TRUE (delivered.empty());

    const auto fresh = P::identification (8, "Fresh");
    send (fresh);
    tickUntilDelivered (1);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_TRUE (std::equal (fresh.begin(), fresh.end(), delivered[0].buffer.begin()));
}

TEST_F (DawLinkSocketTest, ThePortIsSharedAndAClosedSocketReadsNothing)
{
    DawLinkSocket other ([] (const juce::uint8*, int) {});
    EXPECT_TRUE (other.bind (port)) << "another instance of the program binds the same port";
    EXPECT_EQ (other.getBoundPort(), port);
    other.close();
    EXPECT_EQ (other.getBoundPort(), -1);

    link.close();
    EXPECT_EQ (link.getBoundPort(), -1);
    EXPECT_EQ (link.readQueued(), 0);
    link.discardBacklog();
}
