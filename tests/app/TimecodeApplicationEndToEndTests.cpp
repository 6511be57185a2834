#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/InstanceChannel.h"
#include "app/Settings.h"
#include "app/WorkspaceRecovery.h"
#include "support/NetworkNamespace.h"
#include "support/ProgramUnderTest.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace
{
// Sends raw bytes as one message; true when the program answered them.
bool sendBytes (const juce::File& socketFile, const std::string& bytes)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    std::memcpy (address.sun_path, path.c_str(), std::min (path.size(), sizeof (address.sun_path) - 1));
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered = false;
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 && ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size() && ::shutdown (fd, SHUT_WR) == 0)
    {
        pollfd p { fd, POLLIN, 0 };
        char answer = 0;
        answered = ::poll (&p, 1, 5000) == 1 && ::recv (fd, &answer, 1, 0) == 1;
    }
    ::close (fd);
    return answered;
}

// Starts the real program with a private home folder, waits for its window,
// closes it as a window manager would and waits for the program to end.
std::optional<ProgramUnderTest::Window> runAndClose (const juce::File& home)
{
    ProgramUnderTest app (home);
    EXPECT_TRUE (app.start());

    auto window = app.waitForWindow ("Mirevo - untitled.orvmv");
    EXPECT_TRUE (window.has_value()) << "no main window with the untitled title";
    if (! window)
        return std::nullopt;

    // The close must not race start-up: the program says when its workspace
    // has started, and opens its instance channel last of all.
    EXPECT_TRUE (app.waitUntilStarted());
    EXPECT_TRUE (app.waitForChannel());
    EXPECT_EQ (app.closeUntilExit (*window), std::optional<int> (0)) << "closing an unchanged workspace quits without a prompt";
    return window;
}
} // namespace

TEST (TimecodeApplicationEndToEnd, StartsClosesAndKeepsItsSettingsAcrossARestart)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;

    TempFolder home;
    const auto userFolder = home.child ("Documents/ORVIX/Mirevo");

    const auto first = runAndClose (home.get());
    ASSERT_TRUE (first.has_value());

    EXPECT_TRUE (userFolder.isDirectory());
    if (juce::File ("/opt").hasWriteAccess())
    {
        EXPECT_TRUE (juce::File ("/opt/ORVIX/Mirevo").isDirectory());
    }

    const auto log = userFolder.getChildFile ("log.orvog").loadFileAsString();
    EXPECT_TRUE (log.contains ("ORVIX Mirevo"));
    EXPECT_TRUE (log.contains ("Log started: "));
    EXPECT_TRUE (log.contains ("func_104"));
    EXPECT_TRUE (log.contains ("Finished starting application"));

    const auto settings = Settings::read (userFolder.getChildFile ("settings.orvs"));
    ASSERT_TRUE (settings.has_value()) << "settings.orvs written on the way out";
    EXPECT_EQ (settings->width, first->width);
    EXPECT_EQ (settings->height, first->height);
    EXPECT_EQ (settings->width, 1286) << "the default content is widened to the window's minimum";
    EXPECT_EQ (settings->height, 600);
    EXPECT_EQ (settings->lastFile, userFolder.getFullPathName() + "/untitled.orvmv");
    EXPECT_FALSE (userFolder.getChildFile ("untitled.orvmv").exists());

    // A second start opens at the same size with the same document.
    const auto second = runAndClose (home.get());
    ASSERT_TRUE (second.has_value());
    EXPECT_EQ (second->width, first->width);
    EXPECT_EQ (second->height, first->height);
}

// Files that once crashed or hung every start: each is refused with an alert
// and a log line, the program opens its window and closes normally, and the
// settings it writes no longer lead back to the file.
TEST (TimecodeApplicationEndToEnd, RefusedFilesAtStartShowAnAlertAndAreForgotten)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;

    const auto nestedDocument = []
    {
        std::string s = "<Config>";
        for (int i = 0; i < 100'000; ++i)
            s += "<a>";
        return s + "</Config>";
    }();

    enum class Holder
    {
        lastFile,
        settings,
        audioConfiguration
    };

    struct Case
    {
        const char* name;
        Holder holder;
        // Creates the file in the user folder (or names one) and returns its path.
        std::function<juce::String (const juce::File& userFolder)> make;
    };

    const auto writeFile = [] (const juce::File& f, const std::string& text)
    {
        EXPECT_TRUE (f.replaceWithData (text.data(), text.size()));
        return f.getFullPathName();
    };
    const auto makeFifo = [] (const juce::File& f)
    {
        EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);
        return f.getFullPathName();
    };

    const Case cases[] = {
        { "documentNested100000", Holder::lastFile, [&] (const juce::File& u)
          { return writeFile (u.getChildFile ("nested.orvmv"), nestedDocument); } },
        { "documentDevZero", Holder::lastFile, [] (const juce::File&)
          { return juce::String ("/dev/zero"); } },
        { "documentFifo", Holder::lastFile, [&] (const juce::File& u)
          { return makeFifo (u.getChildFile ("fifo.orvmv")); } },
        { "documentOversized", Holder::lastFile, [&] (const juce::File& u)
          { return writeFile (u.getChildFile ("big.orvmv"), "<Config><leftBlock Name=\"" + std::string (5'000'000, 'x') + "\" Mode=\"1\"/></Config>"); } },
        { "documentDirectory", Holder::lastFile, [] (const juce::File& u)
          { return u.getChildFile ("folder.orvmv").createDirectory() ? u.getChildFile ("folder.orvmv").getFullPathName() : juce::String(); } },
        { "settingsNested", Holder::settings, [&] (const juce::File& u)
          { return writeFile (u.getChildFile ("settings.orvs"), nestedDocument); } },
        { "audioConfigurationFifo", Holder::audioConfiguration, [&] (const juce::File& u)
          { return makeFifo (u.getChildFile ("audioConfig.orvc")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder home;
        const auto userFolder = home.child ("Documents/ORVIX/Mirevo");
        ASSERT_TRUE (userFolder.createDirectory());

        const auto refusedPath = c.make (userFolder);
        ASSERT_TRUE (refusedPath.isNotEmpty());
        if (c.holder == Holder::lastFile)
        {
            Settings settings;
            settings.lastFile = refusedPath;
            ASSERT_TRUE (settings.write (userFolder.getChildFile ("settings.orvs")));
        }

        ProgramUnderTest app (home.get());
        ASSERT_TRUE (app.start());

        const auto window = app.waitForWindow ("Mirevo - untitled.orvmv");
        ASSERT_TRUE (window.has_value()) << "no main window: the program crashed or hung";
        EXPECT_TRUE (app.waitForWindow ("File Error").has_value()) << "no alert";

        // A close that races start-up can be lost: it waits for the instance
        // channel, the last thing a start opens, and is asked again while the
        // alert takes the focus.
        EXPECT_TRUE (app.waitForChannel());
        EXPECT_EQ (app.closeUntilExit (*window), std::optional<int> (0));

        const auto log = userFolder.getChildFile ("log.orvog").loadFileAsString();
        EXPECT_TRUE (log.contains ("File refused: \"" + refusedPath + "\"")) << log;

        const auto settings = Settings::read (userFolder.getChildFile ("settings.orvs"));
        ASSERT_TRUE (settings.has_value());
        EXPECT_NE (settings->lastFile, refusedPath);
        EXPECT_EQ (settings->lastFile, userFolder.getFullPathName() + "/untitled.orvmv");
    }
}

// A signal from outside (logout, shutdown, kill, Ctrl+C) ends the program as
// a close does: settings written, the channel's socket removed, exit status 0.
TEST (TimecodeApplicationEndToEnd, TerminationSignalsEndTheProgramInOrder)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;

    for (const auto& [signal, name] : { std::pair { SIGTERM, "SIGTERM" }, { SIGINT, "SIGINT" }, { SIGHUP, "SIGHUP" } })
    {
        SCOPED_TRACE (name);
        TempFolder home;
        const auto userFolder = home.child ("Documents/ORVIX/Mirevo");

        ProgramUnderTest app (home.get());
        ASSERT_TRUE (app.start());
        ASSERT_TRUE (app.waitForWindow ("Mirevo - untitled.orvmv").has_value());
        ASSERT_TRUE (app.waitForChannel());

        ASSERT_EQ (::kill (app.pid(), signal), 0);
        EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (0));

        const auto settings = Settings::read (userFolder.getChildFile ("settings.orvs"));
        ASSERT_TRUE (settings.has_value()) << "settings not written";
        EXPECT_EQ (settings->lastFile, userFolder.getFullPathName() + "/untitled.orvmv");
        EXPECT_FALSE (ProgramUnderTest::socketExists (app.channelSocket())) << "the socket was left behind";
        EXPECT_TRUE (userFolder.getChildFile ("log.orvog").loadFileAsString().contains (juce::String ("Ending on ") + name));
        EXPECT_FALSE (userFolder.getChildFile (WorkspaceRecovery::fileName).exists()) << "nothing was unsaved";

        // The channel works again for the next program.
        ProgramUnderTest next (home.get());
        ASSERT_TRUE (next.start());
        ASSERT_TRUE (next.waitForChannel()) << "the next program could not open the channel";
        next.process().terminate (30'000);
        EXPECT_EQ (next.waitForExit (0), std::optional<int> (0));
    }
}

// Unsaved changes outlive a SIGTERM in a recovery document; the next start
// asks, and reopens them into the same document path, marked as changed,
// while the document on disk stays as the operator saved it.
TEST (TimecodeApplicationEndToEnd, UnsavedChangesSurviveASignalAndTheNextStartOffersThem)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder home;
    const auto userFolder = home.child ("Documents/ORVIX/Mirevo");
    const auto recoveryFile = userFolder.getChildFile (WorkspaceRecovery::fileName);
    const auto show = home.child ("show.orvmv");
    const int oscPort = 19001;
    ASSERT_TRUE (show.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n"
                                       "  <leftBlock Name=\"Clock\" Mode=\"1\" Start=\"36000000\" StartMs=\"36000000\" fm=\"0\"/>\n"
                                       "  <osc ip=\"127.0.0.1\" port=\"19001\" enabled=\"1\"/>\n</Config>\n"));
    const auto saved = show.loadFileAsString();
    const auto inside = ns.enterCommand();
    const auto stderrFile = home.child ("stderr.txt");

    ProgramUnderTest app (home.get(), inside);
    ASSERT_TRUE (app.start ("'" + show.getFullPathName().toStdString() + "'", stderrFile));
    ASSERT_TRUE (app.waitForWindow ("Mirevo - show.orvmv").has_value());
    ASSERT_TRUE (app.waitForChannel());

    // A change made by OSC marks the workspace.
    std::optional<ProgramUnderTest::Window> marked;
    for (int attempt = 0; attempt < 20 && ! marked; ++attempt)
    {
        ASSERT_EQ (runCommand (inside + "oscsend 127.0.0.1 " + std::to_string (oscPort) + " /MirevoApp siiii Clock 11 0 0 0").exitCode, 0);
        marked = app.waitForWindow ("Mirevo - show.orvmv *");
    }
    ASSERT_TRUE (marked.has_value()) << "the change is not marked";

    ASSERT_EQ (::kill (app.pid(), SIGTERM), 0);
    EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (0));
    EXPECT_FALSE (ProgramUnderTest::socketExists (app.channelSocket()));
    EXPECT_TRUE (Settings::read (userFolder.getChildFile ("settings.orvs")).has_value());
    const auto kept = recoveryFile.loadFileAsString();
    EXPECT_TRUE (kept.contains ("StartMs=\"39600000\"")) << kept;
    EXPECT_TRUE (kept.contains (WorkspaceRecovery::documentAttribute + "=\"" + show.getFullPathName() + "\"")) << kept;
    EXPECT_EQ (show.loadFileAsString(), saved);

    // The next start asks; Return takes the first answer, "Reopen".
    ASSERT_TRUE (app.start ({}, stderrFile));
    const auto question = app.waitForWindow ("Reopen unsaved changes?");
    ASSERT_TRUE (question.has_value()) << "the recovery was not offered";
    ASSERT_TRUE (ProgramUnderTest::key (question->id, "Return"));
    EXPECT_TRUE (app.waitForWindow ("Mirevo - show.orvmv *").has_value()) << "the recovered workspace is not the changed show";
    EXPECT_TRUE (waitUntil ([&]
                            { return ! recoveryFile.exists(); },
                            10'000));
    EXPECT_EQ (show.loadFileAsString(), saved) << "the document was overwritten without a save";

    // Still unsaved: a second signal keeps it again.
    ASSERT_EQ (::kill (app.pid(), SIGTERM), 0);
    EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (0));
    EXPECT_TRUE (recoveryFile.loadFileAsString().contains ("StartMs=\"39600000\""));
}

// A user folder where nothing can be written is told once, in an alert and on
// standard error, and the program still runs and ends normally.
TEST (TimecodeApplicationEndToEnd, AnUnwritableUserFolderIsToldOnceAtStart)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;

    struct Case
    {
        const char* name;
        const char* reason;
        // Prepares the home folder; returns the prefix the program starts with.
        std::function<std::string (const juce::File& home)> prepare;
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        { "documentsIsAFile", "could not be created", [] (const juce::File& home)
          {
              EXPECT_TRUE (home.getChildFile ("Documents").replaceWithText ("not a folder"));
              return std::string();
          } },
        // Root writes through permission bits: a read-only mount is what stops it.
        { "readOnly", root ? "Read-only file system" : "Permission denied", [root] (const juce::File& home)
          {
              const auto folder = home.getChildFile ("Documents/ORVIX/Mirevo");
              EXPECT_TRUE (folder.createDirectory());
              const auto path = folder.getFullPathName().toStdString();
              if (! root)
              {
                  EXPECT_EQ (::chmod (path.c_str(), 0555), 0);
                  return std::string();
              }
              return "unshare -m --propagation private /bin/sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"' '" + path + "' ";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder home;
        const auto prefix = c.prepare (home.get());
        const auto stderrFile = home.child ("stderr.txt");
        ProgramUnderTest app (home.get(), prefix);
        ASSERT_TRUE (app.start ({}, stderrFile));

        const auto window = app.waitForWindow ("Mirevo - untitled.orvmv");
        ASSERT_TRUE (window.has_value()) << stderrFile.loadFileAsString();
        EXPECT_TRUE (app.waitForWindow ("File Error").has_value()) << "no alert";
        EXPECT_EQ (app.windowCount ("File Error"), 1);
        EXPECT_EQ (app.closeUntilExit (*window), std::optional<int> (0));

        const auto told = juce::StringArray::fromLines (stderrFile.loadFileAsString());
        const auto userFolder = home.child ("Documents/ORVIX/Mirevo").getFullPathName();
        int lines = 0;
        for (const auto& line : told)
            if (line.contains ("cannot keep its files in \"" + userFolder + "\""))
            {
                ++lines;
                EXPECT_TRUE (line.contains (c.reason)) << line;
            }
        EXPECT_EQ (lines, 1) << told.joinIntoString ("\n");
    }
}

// Bytes that are no text, on the command line or on the instance channel,
// neither end a start nor the running program; a flood of refused hand-overs
// shows one alert.
TEST (TimecodeApplicationEndToEnd, BytesThatAreNoTextAndFloodsOfRefusedHandOversAreSurvived)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;

    TempFolder home;
    const auto userFolder = home.child ("Documents/ORVIX/Mirevo");
    const auto socketFile = userFolder.getChildFile (".instance");
    const auto stderrFile = home.child ("stderr.txt");

    ProgramUnderTest app (home.get());
    ASSERT_TRUE (app.start ("$(printf '/shows/\\377\\376\\300.orvmv')", stderrFile));
    ASSERT_TRUE (app.waitForWindow ("Mirevo - untitled.orvmv").has_value()) << "the start did not survive its argument";
    ASSERT_TRUE (app.waitForChannel());
    EXPECT_TRUE (stderrFile.loadFileAsString().contains ("argument 1 was ignored: it is not UTF-8 text"));

    // Random bytes, as an attacker would write them; led by a byte no text holds.
    juce::Random random (7);
    for (int i = 0; i < 20; ++i)
    {
        std::string bytes (1 + (size_t) random.nextInt (200), '\xff');
        for (size_t b = 1; b < bytes.size(); ++b)
            bytes[b] = (char) random.nextInt (256);
        EXPECT_FALSE (sendBytes (socketFile, bytes)) << "bytes that are no text were taken";
    }

    const int handOvers = 300;
    for (int i = 0; i < handOvers; ++i)
        ASSERT_TRUE (InstanceChannel::sendToRunning (socketFile, home.child ("missing-" + juce::String (i) + ".orvmv").getFullPathName())) << "hand-over " << i;
    ASSERT_TRUE (app.waitForWindow ("File Error").has_value());
    // Every hand-over has reached the program once the last one is in the log.
    const auto log = app.logFile();
    EXPECT_TRUE (waitForFileToContain (log, "missing-" + juce::String (handOvers - 1) + ".orvmv", 30'000));
    EXPECT_EQ (app.windowCount ("File Error"), 1);
    EXPECT_TRUE (log.loadFileAsString().contains ("Instance channel: a message of")) << "refused bytes are logged";

    ASSERT_EQ (::kill (app.pid(), SIGTERM), 0);
    EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (0)) << "the program did not survive";
}
