#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/InstanceChannel.h"
#include "app/Settings.h"
#include "app/WorkspaceRecovery.h"
#include "support/NetworkNamespace.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace
{
const std::string xwindow = MIREVO_SOURCE_DIR "/tests/support/xwindow.py";

struct Window
{
    std::string id;
    int width = 0;
    int height = 0;
};

// Only the given process's window when a pid is given: another test may run
// the program at the same time on the same display.
std::optional<Window> waitForWindow (const std::string& title, int pid = 0)
{
    const auto result = runCommand (xwindow + " wait '" + title + "' 60" + (pid > 0 ? " " + std::to_string (pid) : std::string()));
    if (result.exitCode != 0)
        return std::nullopt;

    Window w;
    std::istringstream (result.output) >> w.id >> w.width >> w.height;
    return w;
}

std::vector<std::string> privateHome (const juce::File& home)
{
    return { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=" };
}

// The program through a shell, for what only a shell gives: its standard
// error in a file, a prefix such as a namespace. The shell execs, so the
// process is the program itself.
std::unique_ptr<SpawnedProcess> startWithShell (const juce::File& home, const std::string& prefix, const std::string& arguments, const juce::File& stderrFile)
{
    return std::make_unique<SpawnedProcess> (std::vector<std::string> { "/bin/sh", "-c", "exec " + prefix + MIREVO_APP_BINARY " " + arguments + " 2>'" + stderrFile.getFullPathName().toStdString() + "'" },
                                             privateHome (home));
}

bool socketExists (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
}

// Waits for the running program to take hand-overs: its channel is the last thing it opens.
bool waitForChannel (const juce::File& userFolder)
{
    for (int i = 0; i < 600; ++i)
    {
        if (socketExists (userFolder.getChildFile (".instance")))
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}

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

int windowCount (const std::string& title, int pid)
{
    return std::atoi (runCommand (xwindow + " count '" + title + "' " + std::to_string (pid)).output.c_str());
}

// Starts the real program with a private home folder, waits for its window,
// closes it as a window manager would and waits for the program to end.
std::optional<Window> runAndClose (const juce::File& home)
{
    // The close must not race start-up: the program says when it has started.
    const auto log = home.getChildFile ("Documents/ORVIX/Mirevo/log.orvog");
    const auto starts = [&log]
    {
        const auto text = log.loadFileAsString();
        int n = 0;
        for (int at = text.indexOf ("Finished starting application"); at >= 0; at = text.indexOf (at + 1, "Finished starting application"))
            ++n;
        return n;
    };
    const auto startsBefore = starts();

    SpawnedProcess app ({ MIREVO_APP_BINARY }, { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=" });
    EXPECT_TRUE (app.started());

    auto window = waitForWindow ("Mirevo - untitled.orvmv", app.getPid());
    EXPECT_TRUE (window.has_value()) << "no main window with the untitled title";
    if (! window)
        return std::nullopt;

    for (int i = 0; i < 600 && starts() == startsBefore; ++i)
        juce::Thread::sleep (50);
    EXPECT_GT (starts(), startsBefore);
    // A close request sent right after start-up is sometimes lost on a loaded
    // machine; ask again (a prompt would still keep the program open).
    std::optional<int> exitCode;
    for (int attempt = 0; attempt < 10 && ! exitCode.has_value(); ++attempt)
    {
        EXPECT_EQ (runCommand (xwindow + " close " + window->id).exitCode, 0);
        exitCode = app.waitForExit (3000);
    }
    EXPECT_EQ (exitCode, std::optional<int> (0)) << "closing an unchanged workspace quits without a prompt";
    return window;
}
} // namespace

TEST (TimecodeApplicationEndToEnd, StartsClosesAndKeepsItsSettingsAcrossARestart)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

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
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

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

        SpawnedProcess app ({ MIREVO_APP_BINARY }, { "HOME=" + home.get().getFullPathName().toStdString(), "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=" });
        ASSERT_TRUE (app.started());

        const auto window = waitForWindow ("Mirevo - untitled.orvmv", app.getPid());
        ASSERT_TRUE (window.has_value()) << "no main window: the program crashed or hung";
        EXPECT_TRUE (waitForWindow ("File Error", app.getPid()).has_value()) << "no alert";

        // A close that races start-up (or the alert taking the focus) can be
        // lost on a loaded machine: ask again until the program ends.
        std::optional<int> exitCode;
        for (int attempt = 0; attempt < 10 && ! exitCode.has_value(); ++attempt)
        {
            juce::Thread::sleep (500);
            EXPECT_EQ (runCommand (xwindow + " close " + window->id).exitCode, 0);
            exitCode = app.waitForExit (3000);
        }
        EXPECT_EQ (exitCode, std::optional<int> (0));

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
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    for (const auto& [signal, name] : { std::pair { SIGTERM, "SIGTERM" }, { SIGINT, "SIGINT" }, { SIGHUP, "SIGHUP" } })
    {
        SCOPED_TRACE (name);
        TempFolder home;
        const auto userFolder = home.child ("Documents/ORVIX/Mirevo");

        SpawnedProcess app ({ MIREVO_APP_BINARY }, privateHome (home.get()));
        ASSERT_TRUE (app.started());
        ASSERT_TRUE (waitForWindow ("Mirevo - untitled.orvmv", app.getPid()).has_value());
        ASSERT_TRUE (waitForChannel (userFolder));

        ASSERT_EQ (::kill (app.getPid(), signal), 0);
        EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (0));

        const auto settings = Settings::read (userFolder.getChildFile ("settings.orvs"));
        ASSERT_TRUE (settings.has_value()) << "settings not written";
        EXPECT_EQ (settings->lastFile, userFolder.getFullPathName() + "/untitled.orvmv");
        EXPECT_FALSE (socketExists (userFolder.getChildFile (".instance"))) << "the socket was left behind";
        EXPECT_TRUE (userFolder.getChildFile ("log.orvog").loadFileAsString().contains (juce::String ("Ending on ") + name));
        EXPECT_FALSE (userFolder.getChildFile (WorkspaceRecovery::fileName).exists()) << "nothing was unsaved";

        // The channel works again for the next program.
        SpawnedProcess next ({ MIREVO_APP_BINARY }, privateHome (home.get()));
        ASSERT_TRUE (waitForChannel (userFolder)) << "the next program could not open the channel";
        next.terminate (30'000);
        EXPECT_EQ (next.waitForExit (0), std::optional<int> (0));
    }
}

// Unsaved changes outlive a SIGTERM in a recovery document; the next start
// asks, and reopens them into the same document path, marked as changed,
// while the document on disk stays as the operator saved it.
TEST (TimecodeApplicationEndToEnd, UnsavedChangesSurviveASignalAndTheNextStartOffersThem)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";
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

    auto app = startWithShell (home.get(), inside, "'" + show.getFullPathName().toStdString() + "'", stderrFile);
    ASSERT_TRUE (waitForWindow ("Mirevo - show.orvmv", app->getPid()).has_value());
    ASSERT_TRUE (waitForChannel (userFolder));

    // A change made by OSC marks the workspace.
    std::optional<Window> marked;
    for (int attempt = 0; attempt < 20 && ! marked; ++attempt)
    {
        ASSERT_EQ (runCommand (inside + "oscsend 127.0.0.1 " + std::to_string (oscPort) + " /MirevoApp siiii Clock 11 0 0 0").exitCode, 0);
        marked = waitForWindow ("Mirevo - show.orvmv *", app->getPid());
    }
    ASSERT_TRUE (marked.has_value()) << "the change is not marked";

    ASSERT_EQ (::kill (app->getPid(), SIGTERM), 0);
    EXPECT_EQ (app->waitForExit (30'000), std::optional<int> (0));
    EXPECT_FALSE (socketExists (userFolder.getChildFile (".instance")));
    EXPECT_TRUE (Settings::read (userFolder.getChildFile ("settings.orvs")).has_value());
    const auto kept = recoveryFile.loadFileAsString();
    EXPECT_TRUE (kept.contains ("StartMs=\"39600000\"")) << kept;
    EXPECT_TRUE (kept.contains (WorkspaceRecovery::documentAttribute + "=\"" + show.getFullPathName() + "\"")) << kept;
    EXPECT_EQ (show.loadFileAsString(), saved);

    // The next start asks; Return takes the first answer, "Reopen".
    app = startWithShell (home.get(), inside, "", stderrFile);
    const auto question = waitForWindow ("Reopen unsaved changes?", app->getPid());
    ASSERT_TRUE (question.has_value()) << "the recovery was not offered";
    ASSERT_EQ (runCommand (MIREVO_SOURCE_DIR "/tests/support/xkey.py " + question->id + " Return").exitCode, 0);
    EXPECT_TRUE (waitForWindow ("Mirevo - show.orvmv *", app->getPid()).has_value()) << "the recovered workspace is not the changed show";
    for (int i = 0; i < 200 && recoveryFile.exists(); ++i)
        juce::Thread::sleep (50);
    EXPECT_FALSE (recoveryFile.exists());
    EXPECT_EQ (show.loadFileAsString(), saved) << "the document was overwritten without a save";

    // Still unsaved: a second signal keeps it again.
    ASSERT_EQ (::kill (app->getPid(), SIGTERM), 0);
    EXPECT_EQ (app->waitForExit (30'000), std::optional<int> (0));
    EXPECT_TRUE (recoveryFile.loadFileAsString().contains ("StartMs=\"39600000\""));
}

// A user folder where nothing can be written is told once, in an alert and on
// standard error, and the program still runs and ends normally.
TEST (TimecodeApplicationEndToEnd, AnUnwritableUserFolderIsToldOnceAtStart)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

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
        auto app = startWithShell (home.get(), prefix, "", stderrFile);

        const auto window = waitForWindow ("Mirevo - untitled.orvmv", app->getPid());
        ASSERT_TRUE (window.has_value()) << stderrFile.loadFileAsString();
        EXPECT_TRUE (waitForWindow ("File Error", app->getPid()).has_value()) << "no alert";
        EXPECT_EQ (windowCount ("File Error", app->getPid()), 1);

        std::optional<int> exitCode;
        for (int attempt = 0; attempt < 10 && ! exitCode.has_value(); ++attempt)
        {
            EXPECT_EQ (runCommand (xwindow + " close " + window->id).exitCode, 0);
            exitCode = app->waitForExit (3000);
        }
        EXPECT_EQ (exitCode, std::optional<int> (0));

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
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    TempFolder home;
    const auto userFolder = home.child ("Documents/ORVIX/Mirevo");
    const auto socketFile = userFolder.getChildFile (".instance");
    const auto stderrFile = home.child ("stderr.txt");

    auto app = startWithShell (home.get(), "", "$(printf '/shows/\\377\\376\\300.orvmv')", stderrFile);
    ASSERT_TRUE (waitForWindow ("Mirevo - untitled.orvmv", app->getPid()).has_value()) << "the start did not survive its argument";
    ASSERT_TRUE (waitForChannel (userFolder));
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
    ASSERT_TRUE (waitForWindow ("File Error", app->getPid()).has_value());
    // Every hand-over has reached the program once the last one is in the log.
    const auto log = userFolder.getChildFile ("log.orvog");
    for (int i = 0; i < 600 && ! log.loadFileAsString().contains ("missing-" + juce::String (handOvers - 1) + ".orvmv"); ++i)
        juce::Thread::sleep (50);
    EXPECT_EQ (windowCount ("File Error", app->getPid()), 1);
    EXPECT_TRUE (log.loadFileAsString().contains ("Instance channel: a message of")) << "refused bytes are logged";

    ASSERT_EQ (::kill (app->getPid(), SIGTERM), 0);
    EXPECT_EQ (app->waitForExit (30'000), std::optional<int> (0)) << "the program did not survive";
}
