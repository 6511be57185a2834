#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "core/Timecode.h"
#include "support/ArtNetTap.h"
#include "support/NetworkNamespace.h"
#include "support/ProgramUnderTest.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace
{
// A generator routed to an Art-Net output at 25 fps, its page served on 9080.
const char* const servedDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <leftBlock Name="Show clock" Mode="1" Start="36000000" StartMs="36000000" fm="0"/>
  <sender Name="Stage left" outputMode="2" fps="1" offset="0" clockmode="0" midi="no midi" audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input="Show clock" output="Stage left" r="150" g="150" b="150" priority="0"/>
  <osc ip="127.0.0.1" port="9123" enabled="1"/>
  <web ip="127.0.0.1" port="9080" enabled="1"/>
</Config>
)";

// "HH:MM:SS.FF" at 25 fps, as the output's card shows its frames.
std::optional<int> framesOfShown (const std::string& text)
{
    unsigned h, m, s, f;
    if (std::sscanf (text.c_str(), "%u:%u:%u.%u", &h, &m, &s, &f) != 4 || h > 23 || m > 59 || s > 59 || f > 24)
        return std::nullopt;
    return frameCountOf ({ (std::uint8_t) h, (std::uint8_t) m, (std::uint8_t) s, (std::uint8_t) f }, 25);
}
} // namespace

// A real browser on the page the headless program serves: the output's clock
// on the page is the label on the wire within two frames, and the page says
// when the program is gone and comes back by itself when it runs again.
TEST (WebClocksEndToEnd, ABrowserShowsTheLabelsOnTheWireAndReconnectsAfterARestart)
{
    if (! juce::File ("/usr/bin/chromedriver").existsAsFile())
        GTEST_SKIP() << "needs chromium and chromium-driver (scripts/bootstrap test)";
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder home;
    const auto document = home.child ("served.orvmv");
    ASSERT_TRUE (document.replaceWithText (servedDocument));
    const auto journal = home.child ("journal.txt");
    const auto report = home.child ("browser.txt");
    // Kept after the run for whoever wants to see the page.
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirevo-web-clocks");
    shots.createDirectory();

    std::unique_ptr<ArtNetTap> tap;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        tap = std::make_unique<ArtNetTap> (ns);
    }

    // Started, serving, and its generator played (a command sent before the program listens is lost: it is sent again).
    const auto startAndPlay = [&] (ProgramUnderTest& app, const juce::File& journalFile)
    {
        return app.start ("--headless '" + document.getFullPathName().toStdString() + "'", journalFile) && waitUntil ([&]
                                                                                                                      { return journalFile.loadFileAsString().contains ("Web clocks on port 9080"); },
                                                                                                                      30'000, 50) &&
               waitUntil ([&]
                          { return runCommand (ns.enterCommand() + "oscsend 127.0.0.1 9123 /MirevoApp ss 'Show clock' play").exitCode == 0 && waitForFileToContain (journalFile, "Show clock: running", 500); },
                          30'000, 50);
    };
    ProgramUnderTest app (home.get(), "env -u DISPLAY " + ns.enterCommand());
    ASSERT_TRUE (startAndPlay (app, journal)) << journal.loadFileAsString();
    ASSERT_TRUE (tap->nextLabel (10'000).has_value());

    // The browser in the same private network: the namespace's own prefix, word by word.
    std::vector<std::string> command;
    std::istringstream prefix (ns.enterCommand());
    for (std::string word; prefix >> word;)
        command.push_back (word);
    for (const std::string word : { "/usr/bin/python3", MIREVO_SOURCE_DIR "/tests/web/browser_clock.py", "http://127.0.0.1:9080/", "Stage left" })
        command.push_back (word);
    command.push_back (report.getFullPathName().toStdString());
    command.push_back (shots.getFullPathName().toStdString());
    SpawnedProcess browser (command, { "HOME=" + home.get().getFullPathName().toStdString() });
    ASSERT_TRUE (browser.started());
    ASSERT_TRUE (waitUntil ([&]
                            { return report.loadFileAsString().contains ("waiting-restart") || report.loadFileAsString().contains ("error"); },
                            120'000, 100))
        << report.loadFileAsString();

    // Each reading against the label the wire carried at that instant.
    const auto arrivals = tap->arrivals();
    std::vector<int> differences;
    std::istringstream lines (report.loadFileAsString().toStdString());
    for (std::string line; std::getline (lines, line);)
    {
        std::istringstream words (line);
        std::string kind, text;
        double at = 0;
        if (! (words >> kind >> at >> text) || kind != "sample")
            continue;
        const auto shown = framesOfShown (text);
        ASSERT_TRUE (shown.has_value()) << line;
        const Timecode* onWire = nullptr;
        for (const auto& a : arrivals)
            if (a.at <= at)
                onWire = &a.label;
        ASSERT_NE (onWire, nullptr) << line;
        EXPECT_LE (std::abs (*shown - frameCountOf (*onWire, 25)), 2) << line << " while the wire carried " << formatTimecode (*onWire).c_str()
                                                                      << " (page minus wire: " << *shown - frameCountOf (*onWire, 25) << " frames)";
        differences.push_back (*shown - frameCountOf (*onWire, 25));
    }
    ASSERT_GE (differences.size(), 50u) << report.loadFileAsString();
    std::sort (differences.begin(), differences.end());
    std::printf ("page minus wire, frames: min %d, median %d, max %d over %d readings\n", differences.front(),
                 differences[differences.size() / 2], differences.back(), (int) differences.size());

    // The program ends; the page says so, and finds it again when it is back.
    ASSERT_EQ (::kill (app.pid(), SIGTERM), 0);
    ASSERT_EQ (app.waitForExit (10'000), std::optional<int> (0));
    ASSERT_TRUE (waitUntil ([&]
                            { return report.loadFileAsString().contains ("lost"); },
                            30'000, 100))
        << report.loadFileAsString();
    EXPECT_TRUE (report.loadFileAsString().contains ("Connection to Mirevo lost"));

    ProgramUnderTest again (home.get(), "env -u DISPLAY " + ns.enterCommand());
    const auto secondJournal = home.child ("journal-again.txt");
    ASSERT_TRUE (startAndPlay (again, secondJournal)) << secondJournal.loadFileAsString();
    EXPECT_TRUE (waitUntil ([&]
                            { return report.loadFileAsString().contains ("back"); },
                            60'000, 100))
        << report.loadFileAsString();
    EXPECT_EQ (browser.waitForExit (30'000), std::optional<int> (0)) << report.loadFileAsString();
    EXPECT_TRUE (shots.getChildFile ("phone-all-clocks.png").existsAsFile());
    EXPECT_TRUE (shots.getChildFile ("tablet-one-clock.png").existsAsFile());
}
