/*
 * Checks end to end that ArtTimecodeSender's packets reach the wire as expected. Inside a private
 * network namespace, tshark captures UDP port 6454 on the loopback interface into a file, one line
 * per packet with destination and payload in hex. Marker datagrams sent to the same port bracket
 * the run, so the test knows when capture has begun and when it has seen everything. Between the
 * markers the sender is driven frame by frame through drop-frame, 25 fps, skipped, redirected and
 * unresolvable frames. The captured lines must then equal the expected list exactly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "core/TimeSource.h"
#include "support/CodecHost.h"
#include "support/NetworkNamespace.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

TEST (ArtTimecodeSenderEndToEnd, TsharkSeesOnePacketPerFrameWithDroppedLabelsSkipped)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();
    if (::access ("/usr/bin/tshark", X_OK) != 0)
        GTEST_SKIP() << "needs tshark";

    TempFolder temp;
    const auto captured = temp.child ("captured.txt");
    const auto tsharkLog = temp.child ("tshark.log");

    // tshark is started through the namespace's enter command so it captures the namespace's own
    // loopback, and its output and errors go to files the test reads.
    SpawnedProcess tshark ({ "/bin/sh", "-c", ns.enterCommand() + "/usr/bin/tshark -i lo -l -n -f \"udp port 6454\" -T fields -e ip.dst -e udp.payload > " + captured.getFullPathName().toStdString() + " 2> " + tsharkLog.getFullPathName().toStdString() });
    ASSERT_TRUE (tshark.started());

    SenderHost host;
    std::unique_ptr<ArtTimecodeSender> sender;
    std::unique_ptr<juce::DatagramSocket> marker;
    {
        // The sockets are made while this thread is inside the namespace, so their traffic stays
        // on its loopback; the Scope leaves the namespace at the closing brace.
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        sender = std::make_unique<ArtTimecodeSender>();
        marker = std::make_unique<juce::DatagramSocket> (false);
    }
    host.adopt (*sender);

    // tshark announces its capture before the capture really runs: a start
    // marker, repeated until tshark shows it, proves that it now sees everything.
    const char start[] = "mirevo-capture-start";
    const auto startHex = juce::String::toHexString (start, (int) sizeof (start) - 1, 0);
    bool capturing = false;
    // Up to 300 markers, each followed by a 200 ms wait, about a minute in all before the test
    // gives up.
    for (int attempt = 0; attempt < 300 && ! capturing; ++attempt)
    {
        marker->write ("127.0.0.1", ArtTimecodeSender::port, start, (int) sizeof (start) - 1);
        capturing = waitForFileToContain (captured, startHex, 200);
    }
    ASSERT_TRUE (capturing) << tsharkLog.loadFileAsString();

    sender->fps = 30;
    sender->dropFrame = true;
    sender->running = true;
    sender->enabled = true;

    // As the sender thread drives it: the module's counter, then sendFrame.
    sender->frameCounter = 1'798;
    // At 30 drop-frame, 1,798 is 59 × 30 + 28, 00:00:59.28; at 1,800 the sender skips to 1,802 and
    // leaves the counter at 1,803, which the fourth send shows as .03.
    for (int frame = 0; frame < 4; ++frame)
        sender->sendFrame(); // 1798, 1799, 1800 shown as 1802, 1803

    sender->fps = 25;
    sender->dropFrame = false;
    // 93,079 = 3,723 s × 25 + 4, so the label is 01:02:03.04.
    sender->frameCounter = 93'079;
    sender->sendFrame();

    sender->frameCounter = -1;
    sender->sendFrame(); // before the start of the day: not sent

    sender->enabled = false;
    sender->frameCounter = 93'000;
    sender->sendFrame(); // another output mode: not sent

    sender->flushLog();
    // Five records: the four drop-frame frames and the 25 fps one; the negative and disabled
    // frames are neither sent nor logged.
    EXPECT_EQ (host.rows().size(), 5u);

    sender->enabled = true;
    sender->setDestination ("127.0.0.2");
    sender->frameCounter = 93'080;
    sender->sendFrame();

    // Cannot be resolved inside the namespace (no name server): nothing goes out, the frame is logged.
    sender->setDestination ("nowhere.invalid");
    sender->frameCounter = 93'081;
    sender->sendFrame();

    sender->flushLog();
    EXPECT_EQ (host.rows().size(), 7u);

    const char end[] = "mirevo-capture-end";
    marker->write ("127.0.0.1", ArtTimecodeSender::port, end, (int) sizeof (end) - 1);
    const auto endHex = juce::String::toHexString (end, (int) sizeof (end) - 1, 0);
    ASSERT_TRUE (waitForFileToContain (captured, endHex, 30'000)) << captured.loadFileAsString() << tsharkLog.loadFileAsString();
    tshark.kill();

    // The five bytes after this header in each payload are frames, seconds, minutes, hours and
    // type, the same fields the unit tests read from packet offsets 14 to 18.
    const juce::String header = "4172742d4e6574000097000e0000";
    juce::StringArray expected {
        "127.0.0.1\t" + header + "1c3b000002", // 00:00:59.28
        "127.0.0.1\t" + header + "1d3b000002", // 00:00:59.29
        "127.0.0.1\t" + header + "0200010002", // 00:01:00.02: ;00 and ;01 are dropped
        "127.0.0.1\t" + header + "0300010002",
        "127.0.0.1\t" + header + "0403020101", // 01:02:03.04 at 25
        "127.0.0.2\t" + header + "0503020101",
        "127.0.0.1\t" + endHex,
    };

    juce::StringArray lines;
    lines.addLines (captured.loadFileAsString());
    lines.removeEmptyStrings();
    // The start marker may have been captured several times before tshark showed it, so every
    // leading copy is dropped before comparing.
    while (! lines.isEmpty() && lines[0].endsWith (startHex))
        lines.remove (0);
    EXPECT_EQ (lines, expected);
}
