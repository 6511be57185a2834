#include <csignal>

#include <gtest/gtest.h>

#include "core/Timecode.h"
#include "support/ArtNetTap.h"
#include "support/NetworkNamespace.h"
#include "support/ProgramUnderTest.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace
{
// A generator routed to an Art-Net output, under OSC control on port 9123.
juce::String rackDocument (int outputFps)
{
    return juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <leftBlock Name="Show clock" Mode="1" Start="36000000" StartMs="36000000" fm="0"/>
  <sender Name="Stage" outputMode="2" fps="FPS" offset="0" clockmode="0" midi="no midi" audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input="Show clock" output="Stage" r="150" g="150" b="150" priority="0"/>
  <osc ip="127.0.0.1" port="9123" enabled="1"/>
  <general sidebar="1" log="1" fullScreenBootPrimary="0" bootComponentPrimary="No Component selected"
           fullScreenBootSecondary="0" bootComponentSecondary="No Component selected"/>
</Config>
)")
        .replace ("FPS", juce::String (outputFps));
}

// With no display at all, whatever the test runs under.
const std::string noDisplay = "env -u DISPLAY ";

// Labels in a row, each one frame after the one before, at `fps`.
::testing::AssertionResult consecutive (ArtNetTap& tap, int fps, int count)
{
    const auto first = tap.nextLabel (5000);
    if (! first.has_value())
        return ::testing::AssertionFailure() << "no label arrived";
    auto previous = frameCountOf (*first, fps);
    for (int i = 0; i < count; ++i)
    {
        const auto label = tap.nextLabel (2000);
        if (! label.has_value())
            return ::testing::AssertionFailure() << "the labels stopped after " << i;
        if (frameCountOf (*label, fps) != previous + 1)
            return ::testing::AssertionFailure() << formatTimecode (*label).c_str() << " after frame " << previous;
        previous = frameCountOf (*label, fps);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// A rack machine with no X server: the program runs its document headless in
// a private network, obeys OSC, reloads on SIGHUP, refuses a second start and
// ends within a second on SIGTERM, status 0.
TEST (HeadlessEndToEnd, RunsADocumentUnderOscWithNoDisplayReloadsOnHangUpAndEndsOnTerm)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder home;
    const auto document = home.child ("rack.orvmv");
    ASSERT_TRUE (document.replaceWithText (rackDocument (1)));
    const auto journal = home.child ("journal.txt");

    std::unique_ptr<ArtNetTap> tap;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        tap = std::make_unique<ArtNetTap> (ns);
    }
    ASSERT_TRUE (tap->isBound());

    ProgramUnderTest app (home.get(), noDisplay + ns.enterCommand());
    ASSERT_TRUE (app.start ("--headless '" + document.getFullPathName().toStdString() + "'", journal));
    ASSERT_TRUE (waitUntil ([&]
                            { return journal.loadFileAsString().contains ("OSC control on port 9123"); },
                            30'000, 50))
        << journal.loadFileAsString();

    const auto osc = [&] (const std::string& arguments)
    { return runCommand (ns.enterCommand() + "oscsend 127.0.0.1 9123 /MirevoApp " + arguments).exitCode; };

    // Located to 11:00:00:00, then played: 25 fps labels from there on.
    ASSERT_EQ (osc ("siiii 'Show clock' 11 0 0 0"), 0);
    ASSERT_EQ (osc ("ss 'Show clock' play"), 0);
    {
        const auto first = tap->nextLabel (10'000);
        ASSERT_TRUE (first.has_value()) << journal.loadFileAsString();
        EXPECT_GE (frameCountOf (*first, 25), frameCountOf ({ 11, 0, 0, 0 }, 25));
        EXPECT_LT (frameCountOf (*first, 25), frameCountOf ({ 11, 0, 2, 0 }, 25));
    }
    EXPECT_TRUE (consecutive (*tap, 25, 25));
    EXPECT_TRUE (waitUntil ([&]
                            { return journal.loadFileAsString().contains ("Show clock: running"); },
                            5000, 50))
        << journal.loadFileAsString();

    // Another start for the same user is refused, saying why; the first runs on.
    {
        ProgramUnderTest second (home.get(), noDisplay + ns.enterCommand());
        const auto secondErrors = home.child ("second.txt");
        ASSERT_TRUE (second.start ("--headless '" + document.getFullPathName().toStdString() + "'", secondErrors));
        EXPECT_EQ (second.waitForExit (30'000), std::optional<int> (1));
        EXPECT_TRUE (secondErrors.loadFileAsString().contains ("another headless Mirevo already runs")) << secondErrors.loadFileAsString();
    }
    // A start with a window is refused too, where a window could be opened.
    if (ProgramUnderTest::hasDisplay())
    {
        ProgramUnderTest windowed (home.get(), ns.enterCommand());
        const auto windowedErrors = home.child ("windowed.txt");
        ASSERT_TRUE (windowed.start ("", windowedErrors));
        EXPECT_EQ (windowed.waitForExit (30'000), std::optional<int> (1));
        EXPECT_TRUE (windowedErrors.loadFileAsString().contains ("already runs headless")) << windowedErrors.loadFileAsString();
    }
    EXPECT_TRUE (consecutive (*tap, 25, 5));

    // The document changed on disk (the output now at 30 fps) and SIGHUP: the output follows the file.
    ASSERT_TRUE (document.replaceWithText (rackDocument (2)));
    ASSERT_EQ (::kill (app.pid(), SIGHUP), 0);
    ASSERT_TRUE (waitUntil ([&]
                            { return journal.loadFileAsString().contains ("Reloading"); },
                            10'000, 50));
    // The reloaded generator stands at its start until told to play.
    ASSERT_TRUE (waitUntil ([&]
                            { return osc ("ss 'Show clock' play") == 0 && journal.loadFileAsString().fromLastOccurrenceOf ("Reloading", false, false).contains ("Show clock: running"); },
                            10'000, 200))
        << journal.loadFileAsString();
    // Labels only a 30 fps output sends (frames 25 to 29) show the new rate.
    bool sawThirtyFpsFrame = false;
    for (int i = 0; i < 60 && ! sawThirtyFpsFrame; ++i)
        if (const auto label = tap->nextLabel (2000); label.has_value() && label->frames >= 25)
            sawThirtyFpsFrame = true;
    EXPECT_TRUE (sawThirtyFpsFrame) << journal.loadFileAsString();

    // A document broken on disk is refused on SIGHUP; the show runs on.
    ASSERT_TRUE (document.replaceWithText ("<Config><leftBlock"));
    ASSERT_EQ (::kill (app.pid(), SIGHUP), 0);
    ASSERT_TRUE (waitUntil ([&]
                            { return journal.loadFileAsString().contains ("Reload refused"); },
                            10'000, 50));
    EXPECT_TRUE (consecutive (*tap, 30, 10));

    ASSERT_EQ (osc ("ss 'Show clock' stop"), 0);
    EXPECT_TRUE (waitUntil ([&]
                            { return journal.loadFileAsString().fromLastOccurrenceOf ("Reloading", false, false).contains ("Show clock: stopped"); },
                            5000, 50))
        << journal.loadFileAsString();

    const auto sent = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (::kill (app.pid(), SIGTERM), 0);
    EXPECT_EQ (app.waitForExit (5000), std::optional<int> (0));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - sent, 1000.0);
    EXPECT_TRUE (journal.loadFileAsString().contains ("Ending on SIGTERM"));
    EXPECT_EQ (document.loadFileAsString(), "<Config><leftBlock") << "a headless program never writes its document";
    const auto events = app.userFolder().getChildFile ("events.csv").loadFileAsString();
    EXPECT_TRUE (events.contains (", Out, ") && events.contains ("Art-Net")) << "the frames sent are in the event log too";
}

// What a start is told when it cannot run as asked: each case ends at once
// with a message on standard error and a status a service manager can act on.
TEST (HeadlessEndToEnd, StartsThatCannotRunSayWhyAndFail)
{
    struct Case
    {
        const char* name;
        std::string prefix;
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        { "a window with no display", noDisplay, "", 1, "--headless" },
        { "an unknown option", noDisplay, "--fullscreen", 2, "Usage: Mirevo [--headless] [document]" },
        { "two documents", noDisplay, "--headless a.orvmv b.orvmv", 2, "more than one document" },
        { "headless with nothing to run", noDisplay, "--headless", 1, "no document was named and there is no last document" },
        { "headless with a document that is none", noDisplay, "--headless /nonexistent/show.orvmv", 1, "does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder home;
        const auto errors = home.child ("stderr.txt");
        ProgramUnderTest app (home.get(), c.prefix);
        ASSERT_TRUE (app.start (c.arguments, errors));
        EXPECT_EQ (app.waitForExit (30'000), std::optional<int> (c.status));
        EXPECT_TRUE (errors.loadFileAsString().contains (c.says)) << errors.loadFileAsString();
    }
}
