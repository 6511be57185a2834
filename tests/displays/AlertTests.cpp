/*
 * Checks that Alert folds a flood of messages into one window per title. 2000 file errors and one
 * workspace message must show as exactly two windows. The file error window keeps the first
 * message and counts the rest. Once every window is closed, a new message gets a fresh window
 * without that count. The helpers find alert windows on the desktop and close them.
 */
#include <gtest/gtest.h>

#include "displays/Alert.h"
#include "support/MessageLoop.h"

namespace
{
// Scans every desktop component and keeps the AlertWindows, so the test sees the windows however
// Alert created them.
juce::Array<juce::AlertWindow*> alertWindows()
{
    juce::Array<juce::AlertWindow*> windows;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            windows.add (w);
    return windows;
}

void closeAll()
{
    for (auto* w : alertWindows())
        w->exitModalState (0);
    // Each window deletes itself when its modal state has ended.
    EXPECT_TRUE (runUntil ([]
                           { return alertWindows().isEmpty(); },
                           10'000));
}
} // namespace

TEST (Alert, AFloodShowsOneWindowPerTitleThatCountsTheRest)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    Alert::setPresenter ({});
    for (int i = 0; i < 2000; ++i)
        Alert::show (Alert::fileErrorTitle, "/shows/missing-" + juce::String (i) + ".orvmv\n\nThe file does not exist.");
    Alert::show (Alert::workspaceFullTitle, "too many modules");

    auto windows = alertWindows();
    ASSERT_EQ (windows.size(), 2) << "one window per title";
    for (auto* w : windows)
    {
        if (w->getName() == Alert::fileErrorTitle)
        {
            EXPECT_TRUE (w->getDescription().contains ("missing-0.orvmv")) << w->getDescription();
            // Of the 2000 file errors only the first is shown; the remaining 1999 appear as a
            // count in the same description.
            EXPECT_TRUE (w->getDescription().contains ("1999 more like these came while this message was shown")) << w->getDescription();
        }
        else
        {
            EXPECT_EQ (w->getName(), Alert::workspaceFullTitle);
            EXPECT_FALSE (w->getDescription().contains ("more like")) << w->getDescription();
        }
    }

    // Once closed, the next refusal has a window of its own again.
    closeAll();
    ASSERT_TRUE (alertWindows().isEmpty());
    Alert::show (Alert::fileErrorTitle, "/shows/later.orvmv");
    windows = alertWindows();
    ASSERT_EQ (windows.size(), 1);
    EXPECT_FALSE (windows[0]->getDescription().contains ("more like"));
    closeAll();
}
