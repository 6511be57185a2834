/*
 * Drives generators through real OSC datagrams and checks which ones move them. The fixture adds
 * one generator and binds the board's OSC port to a free loopback UDP port. It sends well-formed
 * messages through the oscsend command, or hand-built bytes through a datagram socket. The OSC
 * thread hands messages to the message thread and clicks land asynchronously, so every expectation
 * waits through settle, which pumps the dispatch loop. An ignored input is proved ignored by
 * messaging a second generator right after it and waiting for that one to change. The last test
 * drives OscInput's queue directly, with no socket.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "engines/OscInput.h"
#include "support/OscBytes.h"
#include "support/SpawnedProcess.h"
#include "support/UdpPorts.h"
#include "support/WorkspaceFixture.h"

namespace
{
// Generators driven over real OSC datagrams sent by liblo's oscsend.
struct OscControlTest : WorkspaceFixture
{
    // Owned by the board; the fixture keeps only the pointer.
    GeneratorComponent* generator = nullptr;
    int port = 0;

    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        generator = top->getBoard().addGenerator ("Generator 1")->getGenerator();

        port = freeUdpPort();
        ASSERT_GT (port, 0);
        top->getBoard().getOscPort().configure (true, "127.0.0.1", port);
        // Fails the setup at once if the board did not bind the requested port.
        ASSERT_EQ (top->getBoard().getOscPort().getBoundPort(), port);
    }

    void send (const std::string& types, const std::string& args)
    {
        // types is the OSC type-tag string. args go through the shell, so the callers single-quote
        // names that hold spaces. A nonzero oscsend exit fails the test.
        const auto command = "oscsend 127.0.0.1 " + std::to_string (port) + " /MirevoApp " + types + " " + args;
        ASSERT_EQ (runCommand (command).exitCode, 0) << command;
    }

    void sendRaw (const OscBytes& datagram)
    {
        // false leaves broadcasting off. The write must hand over the whole datagram in one call.
        juce::DatagramSocket socket (false);
        ASSERT_EQ (socket.write ("127.0.0.1", port, datagram.bytes.data(), (int) datagram.bytes.size()), (int) datagram.bytes.size());
    }

    // Lets the OSC thread hand the message over and the asynchronous click land.
    template <typename Predicate>
    bool settle (Predicate done, int timeoutMs = 3000)
    {
        // Pumps the message loop in 20 ms slices until the predicate holds or time runs out, then
        // checks once more, so a change that lands in the last slice still counts.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (done())
                return true;
        }
        return done();
    }
};
} // namespace

TEST_F (OscControlTest, CommandsDriveTheGenerator)
{
    send ("ss", "'Generator 1' pause");
    // Pause on a stopped generator must not bring it to the state a play reaches. A 300 ms wait is
    // enough for this negative check, and settle returns false when the state never becomes 2.
    EXPECT_FALSE (settle ([this]
                          { return generator->getInputState() == 2; },
                          300))
        << "pause while stopped does nothing";

    // Spaces around the name and the command, and upper case in the command, are still accepted in
    // the two-string form.
    send ("ss", "'  Generator 1 ' '  PLAY '");
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputState() == 2; }));
    EXPECT_TRUE (generator->playPauseButton.getToggleState());

    send ("ss", "'Generator 1' play");
    // An always-false predicate just pumps messages for 200 ms, giving a play that wrongly toggled
    // time to land.
    settle ([]
            { return false; },
            200);
    EXPECT_EQ (generator->getInputState(), 2) << "play while playing does not toggle it off";

    send ("ss", "'Generator 1' Pause");
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputState() == 1; }));
}

TEST_F (OscControlTest, SetTimeAndIgnoredForms)
{
    // The arguments are hours, minutes, seconds and milliseconds: 1 h 2 min 3 s 4 ms is 3,600,000
    // + 120,000 + 3,000 + 4 = 3,723,004 ms.
    send ("siiii", "'Generator 1' 1 2 3 4");
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputTimeMs() == 3'723'004; }));
    // The displayed hours follow the new time, padded to two digits.
    EXPECT_EQ (generator->hoursField.getText(), "01");

    struct Case
    {
        const char* name;
        const char* types;
        const char* args;
    };
    // Unlike the two-string form, the five-argument form does not trim the name. A float, the two-
    // and three-argument forms and an unknown name are all dropped.
    const Case ignored[] = {
        { "fiveArgumentNameIsNotTrimmed", "siiii", "' Generator 1' 5 0 0 0" },
        { "floatInsteadOfInt", "sfiii", "'Generator 1' 5.0 0 0 0" },
        { "intCommand", "si", "'Generator 1' 1" },
        { "unknownName", "siiii", "'Generator 9' 5 0 0 0" },
        { "threeArguments", "sii", "'Generator 1' 5 0" },
    };

    // A second generator is the barrier: datagrams on loopback arrive in
    // order, so once its time moved, the ignored message before it was handled.
    auto* barrier = top->getBoard().addGenerator ("Generator 2")->getGenerator();
    int barrierMs = 0;
    for (const auto& c : ignored)
    {
        SCOPED_TRACE (c.name);
        send (c.types, c.args);
        // Each round moves the barrier to a new millisecond (1, 2, 3 and so on), so the wait
        // cannot be met by the previous round's value.
        ++barrierMs;
        send ("siiii", "'Generator 2' 0 0 0 " + std::to_string (barrierMs));
        ASSERT_TRUE (settle ([&]
                             { return barrier->getInputTimeMs() == barrierMs; }));
        EXPECT_EQ (generator->getInputTimeMs(), 3'723'004) << "ignored";
    }
}

TEST_F (OscControlTest, MalformedDatagramsAreIgnoredAndTheBoardObeysAfterwards)
{
    // A second generator marks when everything sent before it has been handled:
    // the datagrams travel one socket and one queue in order.
    auto* marker = top->getBoard().addGenerator ("Generator 2")->getGenerator();
    // A known starting time that every malformed datagram below must leave untouched.
    send ("siiii", "'Generator 1' 0 0 0 500");
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputTimeMs() == 500; }));

    // The announced blob size is given, but the payload is only the four bytes of "abcd", so 8 and
    // the largest int overrun the datagram and a negative size is invalid.
    const auto blobMessage = [] (std::int32_t announced)
    {
        OscBytes b;
        return b.text ("/MirevoApp").text (",b").int32 (announced).raw ("abcd");
    };

    struct Case
    {
        const char* name;
        OscBytes datagram;
    };
    // Each entry is one datagram the board must drop whole: broken addresses, strings, blobs, type
    // tags, padding and sizes, bundles (even a single one), and times out of range.
    const Case cases[] = {
        // The address pattern JUCE 7.0.5's parser corrupts memory on.
        { "invalidUtf8Address", OscBytes().text ("/\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc").text (",s").text ("x") },
        { "invalidUtf8AddressMatchingPrefix", OscBytes().text ("/MirevoApp\xff").text (",siiii").text ("Generator 1").int32 (1).int32 (0).int32 (0).int32 (0) },
        { "controlCharacterInAddress", OscBytes().text ("/Mirevo\nApp").text (",siiii").text ("Generator 1").int32 (1).int32 (0).int32 (0).int32 (0) },
        { "invalidUtf8Argument", OscBytes().text ("/MirevoApp").text (",ss").text ("Generator \xff").text ("play") },
        { "blobSizeLargestInt", blobMessage (2147483647) },
        { "blobSizeNegative", blobMessage (-5) },
        { "blobSizePastTheEnd", blobMessage (8) },
        { "nestedBundles", OscBytes::nestedBundles (1000, OscBytes::setTime ("Generator 1", 1, 0, 0, 0)) },
        { "oneBundle", OscBytes::nestedBundles (1, OscBytes::setTime ("Generator 1", 1, 0, 0, 0)) },
        { "truncatedTypeTags", OscBytes().text ("/MirevoApp").raw (",sii") },
        { "typeTagsWithoutComma", OscBytes().text ("/MirevoApp").text ("siiii").text ("Generator 1").int32 (1).int32 (0).int32 (0).int32 (0) },
        { "missingArguments", OscBytes().text ("/MirevoApp").text (",siiii").text ("Generator 1").int32 (1) },
        { "bytesLeftOver", OscBytes::setTime ("Generator 1", 1, 0, 0, 0).int32 (0) },
        { "unpaddedString", OscBytes().text ("/MirevoApp").text (",si").raw ("Gen1").raw (std::string (1, '\0')).int32 (1).raw ("xxx") },
        { "nonZeroPadding", OscBytes().raw ("/MirevoApp").raw (std::string ("\0x", 2)).text (",ss").text ("Generator 1").text ("play") },
        { "sizeNotMultipleOfFour", OscBytes::setTime ("Generator 1", 1, 0, 0, 0).raw ("x") },
        { "unknownTypeTag", OscBytes().text ("/MirevoApp").text (",sh").text ("Generator 1").int32 (0).int32 (1) },
        { "oversized", OscBytes().text ("/MirevoApp").text (",siiii").text ("Generator 1" + std::string (8000, ' ')).int32 (1).int32 (0).int32 (0).int32 (0) },
        { "backtrackingPattern", OscBytes().text ("/" + std::string (200, '*') + "x").text (",ss").text ("Generator 1").text ("play") },
        { "empty", OscBytes() },
        { "hoursOverflowInt", OscBytes::setTime ("Generator 1", 600, 0, 0, 0) },
        { "largestInts", OscBytes::setTime ("Generator 1", 2147483647, 2147483647, 2147483647, 2147483647) },
        { "negativeTime", OscBytes::setTime ("Generator 1", 0, 0, 0, -1) },
        { "pastTheDay", OscBytes::setTime ("Generator 1", 24, 0, 0, 0) },
    };

    int markerMs = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sendRaw (c.datagram);
        ++markerMs;
        send ("siiii", "'Generator 2' 0 0 0 " + std::to_string (markerMs));
        ASSERT_TRUE (settle ([&]
                             { return marker->getInputTimeMs() == markerMs; }));
        // The time stays 500 in every case. For example, 600 hours would be 2,160,000,000 ms, past
        // the largest 32-bit int 2,147,483,647, and 24 hours is already past the day.
        EXPECT_EQ (generator->getInputTimeMs(), 500);
        // None of the datagrams started the generator either.
        EXPECT_EQ (generator->getInputState(), 1);
    }

    // The last millisecond of the day is still a time the generator takes, and
    // minutes and seconds may carry as in (0, 90, 0, 0).
    sendRaw (OscBytes::setTime ("Generator 1", 23, 59, 59, 999));
    // 23 h 59 min 59 s 999 ms is 86,399,999 ms, one below the 86,400,000 of a full day.
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputTimeMs() == 86'399'999; }));
    sendRaw (OscBytes::setTime ("Generator 1", 0, 90, 0, 0));
    // 90 minutes carry into 90 × 60,000 = 5,400,000 ms.
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputTimeMs() == 5'400'000; }));

    // After all the junk, a plain play still works, so the port kept serving.
    send ("ss", "'Generator 1' play");
    ASSERT_TRUE (settle ([this]
                         { return generator->getInputState() == 2; }));
}

TEST (OscInputQueue, AFloodKeepsTheNewestMessagesInOrderAndDropsTheOldest)
{
    std::vector<int> delivered;
    // The callback records argument 4, the milliseconds of each setTime message, to show which
    // messages arrived and in what order.
    OscInput input ("/MirevoApp", [&] (const juce::OSCMessage& m)
                    { delivered.push_back (m[4].getInt32()); });
    constexpr int sent = 1000;

    // Nothing is delivered meanwhile, as when the message thread is busy.
    int queued = 0;
    // No deliverQueued runs inside the loop, so the queue fills and then overflows.
    for (int i = 0; i < sent; ++i)
    {
        const auto datagram = OscBytes::setTime ("Generator 1", 0, 0, 0, i);
        queued += input.acceptDatagram (datagram.bytes.data(), datagram.bytes.size()) ? 1 : 0;
    }
    EXPECT_EQ (queued, sent) << "every message is queued; the oldest make room";
    // Each message beyond capacity pushes out one older one, so the dropped count is sent minus
    // capacity.
    EXPECT_EQ (input.getDroppedCount(), sent - OscInput::queueCapacity);

    input.deliverQueued();
    std::vector<int> newest;
    // The survivors are the last queueCapacity messages sent, numbered from sent - queueCapacity
    // up to sent - 1.
    for (int i = sent - OscInput::queueCapacity; i < sent; ++i)
        newest.push_back (i);
    EXPECT_EQ (delivered, newest) << "the last command is the one the operator means";

    // Room again once the message thread has caught up.
    delivered.clear();
    const auto next = OscBytes::setTime ("Generator 1", 0, 0, 0, sent);
    // Delivery emptied the queue, so a new datagram fits without a drop and the count stays as it
    // was.
    EXPECT_TRUE (input.acceptDatagram (next.bytes.data(), next.bytes.size()));
    input.deliverQueued();
    EXPECT_EQ (delivered, std::vector<int> { sent });
    EXPECT_EQ (input.getDroppedCount(), sent - OscInput::queueCapacity);
}
