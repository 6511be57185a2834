#include <gtest/gtest.h>

#include <sstream>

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

std::optional<Window> waitForWindow (const std::string& title)
{
    const auto result = runCommand (xwindow + " wait '" + title + "' 60");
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

    auto window = waitForWindow ("Mirevo - untitled.orvmv");
    EXPECT_TRUE (window.has_value()) << "no main window with the untitled title";
    if (! window)
        return std::nullopt;

    for (int i = 0; i < 600 && starts() == startsBefore; ++i)
        juce::Thread::sleep (50);
    EXPECT_GT (starts(), startsBefore);
    EXPECT_EQ (runCommand (xwindow + " close " + window->id).exitCode, 0);
    EXPECT_EQ (app.waitForExit (30000), std::optional<int> (0)) << "closing an unchanged workspace quits without a prompt";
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
