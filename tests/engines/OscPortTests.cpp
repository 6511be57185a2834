#include <gtest/gtest.h>

#include <algorithm>

#include "engines/OscPort.h"
#include "support/CapturingLogger.h"
#include "support/MessageLoop.h"
#include "support/OscBytes.h"
#include "support/UdpPorts.h"

namespace
{
// An OSC port that keeps the milliseconds of every set-time message it is handed.
struct OscPortTest : ::testing::Test
{
    std::vector<int> received;
    OscPort osc { "/MirevoApp", [this] (const juce::OSCMessage& m)
                  { received.push_back (m.size() == 5 ? m[4].getInt32() : -1); } };

    static void send (int port, int ms)
    {
        const auto datagram = OscBytes::setTime ("Generator 1", 0, 0, 0, ms);
        juce::DatagramSocket socket (false);
        ASSERT_EQ (socket.write ("127.0.0.1", port, datagram.bytes.data(), (int) datagram.bytes.size()), (int) datagram.bytes.size());
    }

    // The reading thread queues, the message thread delivers.
    bool receives (int ms)
    {
        return runUntil ([&]
                         { return std::find (received.begin(), received.end(), ms) != received.end(); },
                         3000);
    }
};
} // namespace

TEST_F (OscPortTest, ConfiguringAgainClosesTheOldSocketAtOnce)
{
    const auto oldPort = freeUdpPort();
    ASSERT_GT (oldPort, 0);
    osc.configure (true, "127.0.0.1", oldPort);
    ASSERT_EQ (osc.getBoundPort(), oldPort);
    send (oldPort, 1);
    ASSERT_TRUE (receives (1));

    auto newPort = freeUdpPort();
    while (newPort == oldPort)
        newPort = freeUdpPort();

    // The old reading thread sleeps with no timeout: it has to be woken, not waited out.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    osc.configure (true, "127.0.0.1", newPort);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);
    ASSERT_EQ (osc.getBoundPort(), newPort);
    EXPECT_TRUE (HeldPort (oldPort).held) << "the old socket still holds its port";

    send (newPort, 2);
    EXPECT_TRUE (receives (2));

    osc.configure (false, "127.0.0.1", newPort);
    EXPECT_FALSE (osc.isListening());
    EXPECT_EQ (osc.getBoundPort(), -1);
    EXPECT_TRUE (HeldPort (newPort).held) << "switched off, the socket still holds its port";
    const auto kept = osc.getSettings();
    EXPECT_EQ (kept.ip, "127.0.0.1");
    EXPECT_EQ (kept.port, newPort);
    EXPECT_FALSE (kept.enabled);
}

// A switch that shows "on" while nothing listens misleads: the port keeps the
// reason for the page to show and writes it to the log, once per attempt.
TEST_F (OscPortTest, AFailedBindKeepsTheReasonAndLogsIt)
{
    const auto heldPort = freeUdpPort();
    HeldPort held (heldPort);
    ASSERT_TRUE (held.held);
    const auto freePort = freeUdpPort();
    ASSERT_GT (freePort, 0);

    struct Case
    {
        const char* name;
        bool enabled;
        juce::String address;
        int port;
        juce::String error;
    };
    const Case cases[] = {
        { "portHeldByAnotherProgram", true, "127.0.0.1", heldPort, "OSC cannot listen on 127.0.0.1 port " + juce::String (heldPort) + ": Address already in use" },
        { "addressOfAnotherMachine", true, "192.0.2.7", freePort, "OSC cannot listen on 192.0.2.7 port " + juce::String (freePort) + ": Cannot assign requested address" },
        { "portZero", true, "127.0.0.1", 0, "OSC cannot listen on 127.0.0.1 port 0: not a port number" },
        { "pastTheLastPortOnAllAddresses", true, "", 65536, "OSC cannot listen on all addresses port 65536: not a port number" },
        { "switchedOffNeverBinds", false, "127.0.0.1", 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Listening first: a failed bind closes what listened before, and a
        // bind that succeeds forgets the reason of the one before.
        osc.configure (true, "127.0.0.1", freePort);
        ASSERT_TRUE (osc.isListening()) << osc.getError();
        EXPECT_TRUE (osc.getError().isEmpty()) << osc.getError();

        CapturingLogger log;
        osc.configure (c.enabled, c.address, c.port);
        EXPECT_FALSE (osc.isListening());
        EXPECT_EQ (osc.getBoundPort(), -1);
        EXPECT_EQ (osc.getError(), c.error);
        EXPECT_EQ (log.getLines(), c.error.isEmpty() ? juce::StringArray() : juce::StringArray (c.error));
        const auto kept = osc.getSettings();
        EXPECT_EQ (kept.ip, c.address);
        EXPECT_EQ (kept.port, c.port);
        EXPECT_EQ (kept.enabled, c.enabled) << "the settings stay as given, for the page and the document";
    }
}
