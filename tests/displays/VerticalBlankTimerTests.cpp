#include <gtest/gtest.h>

#include "displays/VerticalBlankTimer.h"
#include "support/MessageLoop.h"

namespace
{
int runsDuring (const int& runs, int ms)
{
    const auto before = runs;
    runUntil ([]
              { return false; },
              ms);
    return runs - before;
}
} // namespace

// In a window the job rides the vertical blank at its own period (not at every
// blank); outside one a plain timer keeps the same period; stopped, nothing.
TEST (VerticalBlankTimer, KeepsItsPeriodOnTheBlankAndOffIt)
{
    juce::Component owner;
    juce::DocumentWindow window { "Blank", juce::Colours::black, 0 };
    window.setUsingNativeTitleBar (true);
    window.setBounds (0, 0, 200, 100);
    window.setVisible (true);
    window.setContentNonOwned (&owner, false);

    int runs = 0;
    VerticalBlankTimer timer (owner, [&]
                              { ++runs; });
    timer.startTimer (50);
    EXPECT_TRUE (timer.isOnVerticalBlank());

    // About ten runs in 500 ms; a run at every blank would be fifty.
    auto counted = runsDuring (runs, 500);
    EXPECT_GE (counted, 5);
    EXPECT_LE (counted, 12);

    window.clearContentComponent();
    EXPECT_FALSE (timer.isOnVerticalBlank());
    counted = runsDuring (runs, 500);
    EXPECT_GE (counted, 5) << "the plain timer took over";
    EXPECT_LE (counted, 12);

    window.setContentNonOwned (&owner, false);
    EXPECT_TRUE (timer.isOnVerticalBlank());
    counted = runsDuring (runs, 500);
    EXPECT_GE (counted, 5);
    EXPECT_LE (counted, 12) << "back on the blank, the plain timer rests";

    timer.stopTimer();
    EXPECT_EQ (runsDuring (runs, 200), 0);
    window.clearContentComponent();
}
