#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

#include "app/Settings.h"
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
