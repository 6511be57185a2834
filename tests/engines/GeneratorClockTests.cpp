/*
 * Drives a GeneratorClock on a test clock through transport steps and checks its position, current
 * time, running state and start time. A "wait" moves only the test clock, so currentTimeMs runs
 * ahead of getPositionMs until a "tick" calls advance or a transport call changes the position.
 * Every case builds a fresh GeneratorClock on the one fixture clock, whose time carries on from
 * case to case.
 */
#include <gtest/gtest.h>

#include <vector>

#include <juce_core/juce_core.h>

#include "core/TimeSource.h"
#include "engines/GeneratorClock.h"

// The generator's transport on a test clock, with no card.
namespace
{
struct GeneratorClockTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
};
} // namespace

TEST_F (GeneratorClockTest, TransportSequences)
{
    enum Kind
    {
        play,
        pause,
        stop,
        back,
        locate,
        wait,
        tick // wait, then bring the position up to date as the card's tick does
    };

    struct Step
    {
        Kind kind;
        int value = 0;
    };

    struct Case
    {
        const char* name;
        int startMs;
        std::vector<Step> steps;
        int expectedPosition; // as of the last change or tick
        int expectedCurrent;  // at this moment
        bool expectedRunning;
    };

    // In "playRuns" the tick stores 1000 and the later wait of 250 shows only in the current time
    // (1250). In "playWhilePlayingKeepsCounting" the second play neither resets nor stores
    // anything, so the position stays 0 while 500 ms have run.
    const Case cases[] = {
        { "stoppedStandsStill", 7000, { { wait, 1000 } }, 7000, 7000, false },
        { "playRuns", 0, { { play }, { tick, 1000 }, { wait, 250 } }, 1000, 1250, true },
        { "pauseHoldsTheTimeRunUntilThen", 0, { { play }, { wait, 1000 }, { pause }, { wait, 1000 } }, 1000, 1000, false },
        { "pauseThenPlayResumes", 0, { { play }, { tick, 1000 }, { pause }, { wait, 1000 }, { play }, { tick, 250 } }, 1250, 1250, true },
        { "playWhilePlayingKeepsCounting", 0, { { play }, { wait, 300 }, { play }, { wait, 200 } }, 0, 500, true },
        { "stopReturnsToStart", 7000, { { play }, { wait, 1000 }, { stop }, { wait, 1000 } }, 7000, 7000, false },
        { "backWhileRunningKeepsRunning", 7000, { { play }, { wait, 1000 }, { back }, { wait, 250 } }, 7000, 7250, true },
        { "backWhileStoppedStaysStopped", 7000, { { play }, { wait, 1000 }, { pause }, { back }, { wait, 1000 } }, 7000, 7000, false },
        { "locateWhileRunningDropsTheTimeBefore", 0, { { play }, { wait, 20 }, { locate, 9000 }, { wait, 5 } }, 9000, 9005, true },
        { "locateWhileStopped", 0, { { locate, 500 }, { wait, 100 } }, 500, 500, false },
        { "runsPastMidnight", 86'399'990, { { play }, { tick, 40 } }, 86'400'030, 86'400'030, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // As the later tests show, the first argument is the start and the second the initial
        // position; both are the start here.
        GeneratorClock g (clock, c.startMs, c.startMs);

        for (const auto& step : c.steps)
        {
            switch (step.kind)
            {
                case play:
                    g.play();
                    break;
                case pause:
                    g.pause();
                    break;
                case stop:
                    g.stop();
                    break;
                case back:
                    // Going back is a locate to the start, so the running state is kept, unlike
                    // stop.
                    g.locate (g.getStartMs());
                    break;
                case locate:
                    g.locate (step.value);
                    break;
                case wait:
                    clock.advance (step.value);
                    break;
                case tick:
                    clock.advance (step.value);
                    g.advance();
                    break;
            }
        }

        EXPECT_EQ (g.getPositionMs(), c.expectedPosition);
        EXPECT_EQ (g.currentTimeMs(), c.expectedCurrent);
        EXPECT_EQ (g.isRunning(), c.expectedRunning);
        EXPECT_EQ (g.getStartMs(), c.startMs);
    }
}

TEST_F (GeneratorClockTest, PlayAndPauseReportWhetherTheyChangedAnything)
{
    GeneratorClock g (clock, 0, 0);
    // A pause while stopped and a play while running report false because nothing changed.
    EXPECT_FALSE (g.pause());
    EXPECT_TRUE (g.play());
    EXPECT_FALSE (g.play());
    EXPECT_TRUE (g.pause());
    EXPECT_FALSE (g.pause());
}

TEST_F (GeneratorClockTest, CountsAcrossTheCounterWrap)
{
    // The counter starts 10 ms before the 32-bit wrap, so a 30 ms advance crosses it; the elapsed
    // time must still come out as 30, giving 1030 rather than a huge jump.
    clock.setMillisecondCounter (0xFFFFFFFFu - 10);
    GeneratorClock g (clock, 0, 1000);
    g.play();

    clock.advance (30);
    EXPECT_EQ (g.currentTimeMs(), 1030);
    g.advance();
    EXPECT_EQ (g.getPositionMs(), 1030);
}

TEST_F (GeneratorClockTest, NewStartTimeMovesThePosition)
{
    GeneratorClock g (clock, 1000, 4000);
    g.setStartMs (3'723'004);
    EXPECT_EQ (g.getStartMs(), 3'723'004);
    EXPECT_EQ (g.getPositionMs(), 3'723'004);

    g.play();
    clock.advance (100);
    // Stop returns to the start, so the 100 ms that ran are dropped.
    g.stop();
    EXPECT_EQ (g.currentTimeMs(), 3'723'004);
}

TEST_F (GeneratorClockTest, TimeOfDayIsTheWallClocksLocalTime)
{
    // The final true makes this local time, so the expected time of day is 12:34:56.789, that is
    // 45,296,789 ms.
    const auto midday = juce::Time (2026, 11, 12, 12, 34, 56, 789, true);
    clock.setWallClockMs (midday.toMilliseconds());

    GeneratorClock g (clock, 0, 0);
    EXPECT_EQ (g.timeOfDayMs(), ((12 * 60 + 34) * 60 + 56) * 1000 + 789);
}
