/*
 * Checks FullScreenWindow's state after construction, its key handling, its closing and what
 * showOnDisplay does for valid and invalid display indices. The tests that need a real screen skip
 * themselves when DISPLAY is empty. When a screen is present, they send genuine X events through
 * Python helper scripts, and keep the JUCE message loop pumping so the window can answer them.
 * RecordingLogger captures the log lines the window writes while it is being built. windowIdOf
 * turns the window's native handle into the decimal id that the helpers take.
 */
#include <gtest/gtest.h>

#include <functional>

#include "displays/FullScreenWindow.h"

namespace
{
// Installs itself as the current juce::Logger for as long as it lives and puts the previous logger
// back in its destructor, so it must outlive nothing it replaced.
struct RecordingLogger : juce::Logger
{
    RecordingLogger()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~RecordingLogger() override { juce::Logger::setCurrentLogger (previous); }

    // Messages are kept in arrival order, so a test can compare the whole sequence at once.
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* previous;
    juce::StringArray lines;
};

bool hasDisplay()
{
    // An unset variable and an empty one both count as having no display.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Keeps the message loop running, as the application would, until the
// condition holds or the time is up.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    // The condition is tested before the clock, so a condition that already holds returns true
    // even with a zero timeout. With 200 ms the loop runs about twenty 10 ms dispatch slices.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Each slice delivers pending timer, paint and X messages for at most 10 ms before the
        // condition is checked again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// Runs one of the X helpers while the message loop keeps the window alive.
bool runXHelper (const juce::String& script, const juce::StringArray& arguments)
{
    // The command runs the named script from tests/support under the source tree, and the caller's
    // arguments are appended after it.
    juce::StringArray command { "/usr/bin/python3", juce::String (MIREVO_SOURCE_DIR) + "/tests/support/" + script };
    command.addArray (arguments);

    juce::ChildProcess helper;
    // A helper that cannot be started counts as a failure, the same as a non-zero exit.
    if (! helper.start (command, juce::ChildProcess::wantStdErr))
        return false;
    // The wait pumps the message loop for up to 10 s so the window keeps answering the helper's
    // requests. On timeout the helper is killed and the call reports failure.
    if (! pumpUntil ([&]
                     { return ! helper.isRunning(); },
                     10000))
    {
        helper.kill();
        return false;
    }
    return helper.getExitCode() == 0;
}

juce::String windowIdOf (FullScreenWindow& window)
{
    auto* peer = window.getPeer();
    // A window not yet on the desktop has no peer and yields an empty string. Otherwise the
    // handle's pointer value is printed as an unsigned decimal number.
    return peer == nullptr ? juce::String() : juce::String (static_cast<juce::uint64> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
}
} // namespace

TEST (FullScreenWindow, StartsHiddenAt500By300WithTheViewAsContent)
{
    // The logger is created before the window so that it captures the two lines the constructor
    // logs.
    RecordingLogger log;
    FullScreenWindow window ("Generator 1", juce::Colour (0xff282828));

    EXPECT_EQ (log.lines, juce::StringArray ({ "Create FS 01", "Create FS 02" }));

    EXPECT_EQ (window.getName(), "Generator 1");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff282828));
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.isOnDesktop()) << "reaches the desktop only when shown";
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasTitleBar, juce::ComponentPeer::windowHasTitleBar)
        << "native title bar";
    EXPECT_EQ (window.getContentComponent(), &window.getFullScreen());
    EXPECT_EQ (window.getBounds().getWidth(), 500);
    EXPECT_EQ (window.getBounds().getHeight(), 300);
    EXPECT_EQ (window.getFullScreen().getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_TRUE (window.getFullScreen().getClock().isVisible());
    EXPECT_TRUE (window.getFullScreen().getNameLabel().isVisible());
    EXPECT_TRUE (window.getFullScreen().getRateLabel().isVisible());

    EXPECT_TRUE (window.isResizable());
    auto* limits = window.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 300);
    EXPECT_EQ (limits->getMinimumHeight(), 200);
    EXPECT_EQ (limits->getMaximumWidth(), 1'000'000);
    EXPECT_EQ (limits->getMaximumHeight(), 100'000);

    window.setSize (1000, 700);
    EXPECT_EQ (window.getFullScreen().getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));
    // At 1000 by 700 the clock keeps 20 px at each side (20 + 960 + 20 = 1000) and sits at about
    // the vertical middle: 281 px above it and 700 − 418 = 282 px below.
    EXPECT_EQ (window.getFullScreen().getClock().getBounds(), juce::Rectangle<int> (20, 281, 960, 137));
}

TEST (FullScreenWindow, ConsumesEveryKeyAndEscapeHidesANormalWindow)
{
    FullScreenWindow window ("Sender 1", juce::Colours::black);
    window.setVisible (true);

    // keyPressed reports every key as handled, so none reaches other listeners. Letters and space
    // leave the window as it is.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('a'), &window));
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &window));
    EXPECT_TRUE (window.isVisible()) << "only Escape acts";

    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &window));
    EXPECT_FALSE (window.isVisible());
}

TEST (FullScreenWindow, CloseButtonHidesTheWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    FullScreenWindow window ("Close me", juce::Colours::black);
    window.setVisible (true);
    ASSERT_TRUE (window.isOnDesktop());
    const auto id = windowIdOf (window);

    // The same request a window manager sends when its close button is hit.
    ASSERT_TRUE (runXHelper ("xwindow.py", { "close", id }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! window.isVisible(); }));
    EXPECT_TRUE (window.isOnDesktop()) << "hidden, not destroyed: the module shows it again later";

    window.setVisible (true);
    EXPECT_TRUE (window.isShowing());
}

TEST (FullScreenWindow, EscapeLeavesFullScreenThenHides)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    FullScreenWindow window ("Receiver 1", juce::Colours::black);
    // Display 0 exists whenever a display does, so this call must make the window full screen.
    showOnDisplay (window, 0);
    ASSERT_TRUE (window.isFullScreen());
    const auto id = windowIdOf (window);

    ASSERT_TRUE (runXHelper ("xkey.py", { id, "a" }));
    // The condition never holds: this just gives the X key event 200 ms to arrive, and the false
    // result is expected.
    pumpUntil ([]
               { return false; },
               200);
    EXPECT_TRUE (window.isFullScreen()) << "other keys change nothing";
    EXPECT_TRUE (window.isVisible());

    ASSERT_TRUE (runXHelper ("xkey.py", { id, "Escape" }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! window.isFullScreen(); }));
    EXPECT_TRUE (window.isVisible());

    // The first Escape only left full screen; a second one is needed to hide the window.
    ASSERT_TRUE (runXHelper ("xkey.py", { id, "Escape" }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! window.isVisible(); }));
}

TEST (FullScreenWindow, ShowOnDisplayOpensOnlyExistingDisplays)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;

    // Without a display this shows that nothing opens at all; under Xvfb
    // (one screen) that index 1 and beyond open nothing while 0 does.
    for (int index = -1; index <= displays.size() + 1; ++index)
    {
        SCOPED_TRACE ("display " + std::to_string (index) + " of " + std::to_string (displays.size()));
        FullScreenWindow window ("Generator 1", juce::Colours::black);
        window.setSize (640, 480);

        // Knocked out of place so that the call must lay the view out again.
        auto& clock = window.getFullScreen().getClock();
        // The clock's laid-out bounds are saved so the invalid-index cases can show that the
        // layout was not redone.
        const auto laidOut = clock.getBounds();
        clock.setBounds (0, 0, 10, 10);

        showOnDisplay (window, index);

        const bool exists = index >= 0 && index < displays.size();
        EXPECT_EQ (window.isVisible(), exists);
        EXPECT_EQ (window.isOnDesktop(), exists);
        EXPECT_EQ (window.isFullScreen(), exists);
        if (exists)
        {
            const auto area = displays.getReference (index).totalArea;
            // The window covers the display's whole totalArea, and the view fills that area from
            // its own origin.
            EXPECT_EQ (window.getScreenBounds(), area);
            EXPECT_EQ (window.getFullScreen().getBounds(), area.withZeroOrigin());
        }
        else
        {
            // For a missing display the window keeps the 640 px width set above, and the clock
            // stays where it was knocked to.
            EXPECT_EQ (window.getBounds().getWidth(), 640);
            EXPECT_EQ (clock.getBounds(), laidOut);
        }
    }
}
