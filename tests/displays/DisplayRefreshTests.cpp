#include <gtest/gtest.h>

#include "displays/DisplayRefresh.h"
#include "support/MessageLoop.h"

namespace
{
void runFor (int ms)
{
    runUntil ([]
              { return false; },
              ms);
}

// A component that can be put into a window on the test display and taken out.
struct DisplayRefreshTest : ::testing::Test
{
    juce::Component display;
    juce::DocumentWindow window { "Refresh", juce::Colours::black, 0 };
    int refreshes = 0;

    void SetUp() override
    {
        window.setUsingNativeTitleBar (true);
        window.setBounds (0, 0, 200, 100);
        window.setVisible (true);
    }

    void TearDown() override { window.clearContentComponent(); }

    void putInWindow() { window.setContentNonOwned (&display, false); }
    void takeOutOfWindow() { window.clearContentComponent(); }

    // Refreshes counted over a stretch of message-loop time.
    int refreshesDuring (int ms)
    {
        const auto before = refreshes;
        runFor (ms);
        return refreshes - before;
    }
};
} // namespace

// In a window the refresh follows the vertical blank, outside one the shared
// ticker; moving between the two while running switches over, and stopping
// stops both.
TEST_F (DisplayRefreshTest, FollowsTheWindowsVerticalBlankOrTheTicker)
{
    DisplayRefresh refresh (display, [this]
                            { ++refreshes; });

    putInWindow();
    refresh.start();
    EXPECT_TRUE (refresh.isOnVerticalBlank());
    EXPECT_GE (refreshesDuring (300), 5) << "the window's vertical blank drives it";

    takeOutOfWindow();
    EXPECT_FALSE (refresh.isOnVerticalBlank());
    EXPECT_GE (refreshesDuring (300), 5) << "the ticker drives it outside a window";

    putInWindow();
    EXPECT_TRUE (refresh.isOnVerticalBlank());

    refresh.stop();
    EXPECT_FALSE (refresh.isRunning());
    EXPECT_EQ (refreshesDuring (100), 0);

    takeOutOfWindow();
    EXPECT_EQ (refreshesDuring (100), 0) << "a stopped refresh stays stopped when its window changes";
}

// An owner with its own timer for the time outside a window is refreshed once
// on leaving the window (so it sees the change and starts that timer), and
// nothing else drives it there.
TEST_F (DisplayRefreshTest, WithoutTheTickerLeavingAWindowRefreshesOnce)
{
    DisplayRefresh refresh (
        display, [this]
        { ++refreshes; },
        false);
    putInWindow();
    refresh.start();
    runFor (50);

    const auto before = refreshes;
    takeOutOfWindow();
    EXPECT_EQ (refreshes, before + 1);
    EXPECT_EQ (refreshesDuring (200), 0);
}

// A refresh that stops itself from inside the vertical blank callback is safe
// (its attachment lives until the callback has returned) and is not called again.
TEST_F (DisplayRefreshTest, StoppingFromInsideTheRefresh)
{
    std::unique_ptr<DisplayRefresh> refresh;
    refresh = std::make_unique<DisplayRefresh> (display, [&]
                                                {
                                                    ++refreshes;
                                                    refresh->stop(); });
    putInWindow();
    refresh->start();
    runFor (200);
    EXPECT_EQ (refreshes, 1);

    refresh->start();
    runFor (200);
    EXPECT_EQ (refreshes, 2);
}
