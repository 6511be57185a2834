/*
 * Starts the real program on a show document inside a private network namespace, then drives it
 * from outside the program. It drives the program through OSC messages, X keystrokes sent by
 * helper scripts, and waits on window titles. Art-Net timecode read from the namespace's loopback
 * shows that the document's generator reaches its routed sender. The steps must run in order: the
 * title's unsaved mark, saving from the main window and from the Logs window, a second start
 * handing over its document, and finally closing the window so the first process exits with status
 * 0.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "platform/SocketOptions.h"
#include "support/NetworkNamespace.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace
{
const std::string helpers = MIREVO_SOURCE_DIR "/tests/support/";

std::string windowId (const std::string& title, int seconds = 30)
{
    // Stderr is merged into the output, and the first whitespace-separated word is taken as the
    // window id. A nonzero exit gives an empty string, which callers treat as "no such window".
    const auto result = runCommand (helpers + "xwindow.py wait '" + title + "' " + std::to_string (seconds) + " 2>&1");
    if (result.exitCode != 0)
        return {};
    std::string id;
    std::istringstream (result.output) >> id;
    return id;
}

bool key (const std::string& window, const std::string& chord)
{
    return runCommand (helpers + "xkey.py " + window + " " + chord).exitCode == 0;
}

// A show with a generator routed to an Art-Net sender and OSC on.
juce::String showDocument (const juce::String& generator, int oscPort)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n"
           "  <leftBlock Name=\"" +
           generator + "\" Mode=\"1\" Start=\"36000000\" StartMs=\"36000000\" fm=\"0\"/>\n"
                       "  <sender Name=\"FOH\" outputMode=\"2\" fps=\"1\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"127.0.0.1\" inf=\"0\"/>\n"
                       "  <routing input=\"" +
           generator + "\" output=\"FOH\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n"
                       "  <osc ip=\"127.0.0.1\" port=\"" +
           juce::String (oscPort) + "\" enabled=\"1\"/>\n</Config>\n";
}

// Art-Net timecode read from the loopback of the namespace the program runs in.
struct ArtNetListener
{
    std::unique_ptr<juce::DatagramSocket> socket;
    bool bound = false;

    explicit ArtNetListener (const NetworkNamespace& ns)
    {
        // The socket belongs to the namespace it is made in.
        NetworkNamespace::Scope inside (ns);
        socket = std::make_unique<juce::DatagramSocket> (false);
        allowPortSharing (*socket);
        // Both must hold: if entering the namespace failed, a successful bind would be on the
        // host's loopback and the test would hear the wrong network.
        bound = inside.entered() && socket->bindToPort (ArtTimecodeSender::port, "127.0.0.1");
    }

    // The first label that arrives within the timeout, as "HH:MM:SS:FF".
    std::optional<std::string> nextLabel (int timeoutMs)
    {
        std::uint8_t b[64];
        // The deadline uses the millisecond counter, so the overall timeout is measured
        // independently of the 50 ms polls below.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            // Each wait lasts at most 50 ms, so the deadline is checked often. Datagrams whose
            // size is not exactly ArtTimecodeSender::packetSize are dropped and the loop keeps
            // waiting.
            if (socket->waitUntilReady (true, 50) == 1 && socket->read (b, (int) sizeof (b), false) == ArtTimecodeSender::packetSize)
            {
                char text[16];
                // Bytes 17, 16, 15 and 14 of the packet are printed as hours, minutes, seconds and
                // frames, in that order.
                std::snprintf (text, sizeof (text), "%02d:%02d:%02d:%02d", b[17], b[16], b[15], b[14]);
                return std::string (text);
            }
        }
        return std::nullopt;
    }
};
} // namespace

TEST (DocumentEndToEnd, CommandLineDocumentKeysInEveryWindowAndASecondStart)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder home;
    const int oscPort = 19001;
    const auto show = home.child ("show.orvmv");
    const auto other = home.child ("other.orvmv");
    ASSERT_TRUE (show.replaceWithText (showDocument ("Clock", oscPort)));
    ASSERT_TRUE (other.replaceWithText (showDocument ("Other", oscPort + 1)));

    ArtNetListener artNet (ns);
    ASSERT_TRUE (artNet.bound);

    // HOME points at the temporary folder and both XDG variables are set empty, so the program
    // starts with per-test user folders.
    const std::vector<std::string> environment { "HOME=" + home.get().getFullPathName().toStdString(), "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=" };

    // The program runs inside the namespace, where its Art-Net and OSC stay private.
    const auto inside = ns.enterCommand();
    // The exec replaces the shell, so the spawned process and its exit status are the program's
    // own.
    SpawnedProcess app ({ "/bin/sh", "-c", "exec " + inside + MIREVO_APP_BINARY " '" + show.getFullPathName().toStdString() + "'" }, environment);
    ASSERT_TRUE (app.started());

    // The title names the document given on the command line.
    auto main = windowId ("Mirevo - show.orvmv", 60);
    ASSERT_FALSE (main.empty()) << "no window for the command-line document";

    // Its generator drives its routed Art-Net sender.
    const auto osc = [&] (const std::string& args)
    { return runCommand (inside + "oscsend 127.0.0.1 " + std::to_string (oscPort) + " /MirevoApp " + args).exitCode == 0; };
    std::optional<std::string> label;
    // Play is resent on every attempt, and each attempt listens for 200 ms. Fifty attempts allow
    // about ten seconds for the first label to arrive.
    for (int attempt = 0; attempt < 50 && ! label; ++attempt)
    {
        ASSERT_TRUE (osc ("ss Clock play"));
        label = artNet.nextLabel (200);
    }
    ASSERT_TRUE (label.has_value()) << "no Art-Net from the document's sender";
    // Start is 36000000 ms, which is 10 × 3,600,000 ms, so the first label's hours and minutes are
    // "10:00".
    EXPECT_EQ (label->substr (0, 5), "10:00") << *label;

    // A change marks the title; Ctrl+S saves it and clears the mark.
    ASSERT_TRUE (osc ("ss Clock stop"));
    // Locating the generator to 11 0 0 0 changes the document. The saved StartMs should then be 11
    // × 3,600,000 = 39600000.
    ASSERT_TRUE (osc ("siiii Clock 11 0 0 0"));
    main = windowId ("Mirevo - show.orvmv *", 10);
    ASSERT_FALSE (main.empty()) << "the change is not marked";
    ASSERT_TRUE (key (main, "ctrl+s"));
    EXPECT_FALSE (windowId ("Mirevo - show.orvmv", 10).empty());
    EXPECT_TRUE (show.loadFileAsString().contains ("StartMs=\"39600000\"")) << "the file on disk holds the change";

    // With the Logs window in front and focused, the command keys still work.
    ASSERT_TRUE (key (main, "ctrl+l"));
    const auto logs = windowId ("Logs", 10);
    ASSERT_FALSE (logs.empty()) << "Ctrl+L did not show the Logs window";
    ASSERT_TRUE (osc ("siiii Clock 12 0 0 0"));
    ASSERT_FALSE (windowId ("Mirevo - show.orvmv *", 10).empty());
    ASSERT_TRUE (key (logs, "ctrl+s"));
    EXPECT_FALSE (windowId ("Mirevo - show.orvmv", 10).empty()) << "Ctrl+S in the Logs window saved";
    // The 12-hour locate sent while Logs was in front gives 12 × 3,600,000 = 43200000.
    EXPECT_TRUE (show.loadFileAsString().contains ("StartMs=\"43200000\""));

    // A second start hands its document to the running program and ends.
    SpawnedProcess second ({ "/bin/sh", "-c", "exec " + inside + MIREVO_APP_BINARY " '" + other.getFullPathName().toStdString() + "'" }, environment);
    // An exit status of 0 within 30 s shows the second start handed off its document instead of
    // running on.
    EXPECT_EQ (second.waitForExit (30'000), std::optional<int> (0));
    EXPECT_FALSE (windowId ("Mirevo - other.orvmv", 20).empty()) << "the running program opened the second document";

    // The window was already found just above, so a one-second wait is enough to get its id again.
    main = windowId ("Mirevo - other.orvmv", 1);
    ASSERT_FALSE (main.empty());
    std::optional<int> exitCode;
    // The close request is repeated up to ten times, with a 3 s wait for exit after each one.
    for (int attempt = 0; attempt < 10 && ! exitCode.has_value(); ++attempt)
    {
        EXPECT_EQ (runCommand (helpers + "xwindow.py close " + main).exitCode, 0);
        exitCode = app.waitForExit (3000);
    }
    EXPECT_EQ (exitCode, std::optional<int> (0));
}
