#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "support/SpawnedProcess.h"

// The built program itself, run as an operator runs it: with a home folder
// of the test's own (its user folder, settings and log under it), on the
// test's display, under an optional prefix (a network namespace's
// enterCommand, a private mount). Its windows are found and closed as a
// window manager would, through tests/support/xwindow.py.
class ProgramUnderTest
{
public:
    struct Window
    {
        std::string id;
        int width = 0;
        int height = 0;
    };

    explicit ProgramUnderTest (const juce::File& home, std::string prefix = {});

    // A display to open windows on: the test command runs the suite under Xvfb.
    static bool hasDisplay();
    static constexpr const char* needsDisplay = "needs a display (the test command runs the suite under Xvfb)";

    // The environment that keeps the program's folders under `home`.
    static std::vector<std::string> privateHome (const juce::File& home);

    juce::File userFolder() const { return home.getChildFile ("Documents/ORVIX/Mirevo"); }
    juce::File logFile() const { return userFolder().getChildFile ("log.orvog"); }
    juce::File channelSocket() const { return userFolder().getChildFile (".instance"); }

    // Starts (or starts again) the program through a shell, which execs it,
    // so the process is the program. Standard error goes to `stderrFile`
    // when one is given.
    bool start (const std::string& arguments = {}, const juce::File& stderrFile = {});

    SpawnedProcess& process() { return *running; }
    int pid() const { return running != nullptr ? running->getPid() : -1; }
    std::optional<int> waitForExit (int timeoutMs) { return running->waitForExit (timeoutMs); }

    // A window of this process with this exact title, once it is mapped.
    std::optional<Window> waitForWindow (const std::string& title, int timeoutSeconds = 60) const;
    int windowCount (const std::string& title) const;

    // The program has written its start-up's last log line (this start's,
    // not an earlier one's): a close request no longer races its start-up.
    bool waitUntilStarted (int timeoutMs = 30'000) const;

    // Running and taking hand-overs: the channel is the last thing it opens.
    bool waitForChannel (int timeoutMs = 30'000) const;

    // Asks the window to close, as a window manager's close button does, until
    // the program ends; its exit code. A request can be lost while the
    // program is still busy (an alert taking the focus): it is asked again.
    std::optional<int> closeUntilExit (const Window& window);

    // Presses a key chord ("ctrl+s", "Return") in a window.
    static bool key (const std::string& windowId, const std::string& chord);

    static bool socketExists (const juce::File& file);

private:
    int startsLogged() const;

    juce::File home;
    std::string prefix;
    std::unique_ptr<SpawnedProcess> running;
    int startsBefore = 0;
};
