/*
 * Drives the built program from outside. start spawns it through a shell under the prefix, with an
 * environment that keeps its folders under `home`. Later calls watch the program through its log,
 * its socket file and xwindow.py, which is given the process id so that only this process's
 * windows count. start records how many start-up lines the log already holds, and waitUntilStarted
 * waits for one more, so a restart on the same home is told apart from the earlier run.
 */
#include "ProgramUnderTest.h"

#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/Wait.h"

namespace
{
const std::string helpers = MIREVO_SOURCE_DIR "/tests/support/";
const juce::String startedLine = "Finished starting application";
} // namespace

ProgramUnderTest::ProgramUnderTest (const juce::File& homeToUse, std::string prefixToUse)
    : home (homeToUse)
    , prefix (std::move (prefixToUse))
{
}

bool ProgramUnderTest::hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

std::vector<std::string> ProgramUnderTest::privateHome (const juce::File& home)
{
    // The empty XDG values override any the runner has, since SpawnedProcess replaces entries by
    // name.
    return { "HOME=" + home.getFullPathName().toStdString(), "XDG_CONFIG_HOME=", "XDG_DOCUMENTS_DIR=" };
}

bool ProgramUnderTest::start (const std::string& arguments, const juce::File& stderrFile)
{
    startsBefore = startsLogged();
    // exec makes the shell become the program, so the pid SpawnedProcess holds is the program's
    // own.
    auto command = "exec " + prefix + MIREVO_APP_BINARY;
    if (! arguments.empty())
        command += " " + arguments;
    if (stderrFile != juce::File())
        command += " 2>'" + stderrFile.getFullPathName().toStdString() + "'";

    // The previous run is destroyed, and so killed, before the new one starts.
    running.reset();
    running = std::make_unique<SpawnedProcess> (std::vector<std::string> { "/bin/sh", "-c", command }, privateHome (home));
    return running->started();
}

std::optional<ProgramUnderTest::Window> ProgramUnderTest::waitForWindow (const std::string& title, int timeoutSeconds) const
{
    // Exit code 0 means the helper found the window; its standard output then carries the window's
    // id, width and height.
    const auto result = runCommand (helpers + "xwindow.py wait '" + title + "' " + std::to_string (timeoutSeconds) + " " + std::to_string (pid()));
    if (result.exitCode != 0)
        return std::nullopt;

    Window w;
    // Reads id, width and height separated by whitespace; missing fields leave the sizes at 0.
    std::istringstream (result.output) >> w.id >> w.width >> w.height;
    return w;
}

int ProgramUnderTest::windowCount (const std::string& title) const
{
    return std::atoi (runCommand (helpers + "xwindow.py count '" + title + "' " + std::to_string (pid())).output.c_str());
}

int ProgramUnderTest::startsLogged() const
{
    const auto text = logFile().loadFileAsString();
    int n = 0;
    // Each search restarts one character past the last match, so every occurrence counts. A
    // missing log gives empty text and 0.
    for (int at = text.indexOf (startedLine); at >= 0; at = text.indexOf (at + 1, startedLine))
        ++n;
    return n;
}

bool ProgramUnderTest::waitUntilStarted (int timeoutMs) const
{
    return waitUntil ([this]
                      { return startsLogged() > startsBefore; },
                      timeoutMs, 50);
}

bool ProgramUnderTest::waitForChannel (int timeoutMs) const
{
    return waitUntil ([this]
                      { return socketExists (channelSocket()); },
                      timeoutMs, 50);
}

std::optional<int> ProgramUnderTest::closeUntilExit (const Window& window)
{
    std::optional<int> exitCode;
    // Up to 10 requests, each followed by a 3 s wait, so about 30 s in all. A failing helper only
    // marks the test failed through EXPECT, and the loop goes on.
    for (int attempt = 0; attempt < 10 && ! exitCode.has_value(); ++attempt)
    {
        EXPECT_EQ (runCommand (helpers + "xwindow.py close " + window.id).exitCode, 0) << "no close request reached window " << window.id;
        exitCode = running->waitForExit (3000);
    }
    return exitCode;
}

bool ProgramUnderTest::key (const std::string& windowId, const std::string& chord)
{
    return runCommand (helpers + "xkey.py " + windowId + " " + chord).exitCode == 0;
}

bool ProgramUnderTest::socketExists (const juce::File& file)
{
    struct stat info;
    // lstat does not follow links, so a link to a socket does not count.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
}
