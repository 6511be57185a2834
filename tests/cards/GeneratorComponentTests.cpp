/*
 * Drives a generator card, a settable clock with play/pause, stop, back, time-of-day and format
 * buttons and editable time fields, without a message loop. Clicks and edits call the card's
 * listener methods directly, and time moves only when a test advances the TestClock and runs
 * timerCallback. Tests on a lone generator cover button sequences, field validation, display
 * refresh and the timer's own interval. Routed tests put one generator starting at 4000 ms on a
 * board, connected to one sender, and check what that sender is told.
 */
#include <gtest/gtest.h>

#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "cards/SenderComponent.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "support/LoneCards.h"
#include "support/WorkspaceFixture.h"

namespace
{
// What a mouse click does: a toggle flips first, then the listeners hear of it.
void click (GeneratorComponent& g, juce::Button& b)
{
    // A toggle button flips silently first, so that buttonClicked reads the new state just as it
    // would after a real click.
    if (b.getClickingTogglesState())
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
    g.buttonClicked (&b);
}

void edit (GeneratorComponent& g, juce::Label& field, const juce::String& text)
{
    // The text is set without notifying anyone, and then the handler is called directly, so
    // validation runs exactly once per edit.
    field.setText (text, juce::dontSendNotification);
    g.labelTextChanged (&field);
}

struct GeneratorTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    LoneGenerator generator { "Generator 1" };

    // Moving the clock alone changes nothing on the card. The following timerCallback is what
    // refreshes it.
    void advance (int ms)
    {
        clock.advance (ms);
        generator.timerCallback();
    }
};
} // namespace

TEST_F (GeneratorTest, ButtonSequences)
{
    enum Step
    {
        play,
        pause,
        stop,
        back,
        clockOn,
        clockOff,
        wait1000,
        wait250
    };

    struct Case
    {
        const char* name;
        int startMs;
        std::vector<Step> steps;
        int expectedTime;
        int expectedState;
    };

    // Trace of backWhileRunningKeepsRunning: 7000 runs to 8000 in 1000 ms, back returns to 7000
    // and play continues, so 250 ms later the time is 7250 in state 2. With a pause before back,
    // the same click leaves 7000 in state 1.
    const Case cases[] = {
        { "playRuns", 0, { play, wait1000, wait250 }, 1250, 2 },
        { "pauseHolds", 0, { play, wait1000, pause, wait1000 }, 1000, 1 },
        { "pauseThenPlayResumes", 0, { play, wait1000, pause, wait1000, play, wait250 }, 1250, 2 },
        { "stopReturnsToStart", 7000, { play, wait1000, stop, wait1000 }, 7000, 1 },
        { "backWhileRunningKeepsRunning", 7000, { play, wait1000, back, wait250 }, 7250, 2 },
        { "backWhileStoppedStaysStopped", 7000, { play, wait1000, pause, back, wait1000 }, 7000, 1 },
        { "clockOffStopsWhereItIs", 0, { clockOn, wait1000, clockOff, wait1000 }, -1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoneGenerator g ("Generator 1", c.startMs, c.startMs, 0);
        // The time-of-day value depends on the clock's wall time. A case with expectedTime -1
        // therefore compares against the time read right after clockOff, and the final wait1000
        // must not move it.
        int timeAfterClock = -1;

        for (auto step : c.steps)
        {
            switch (step)
            {
                case play:
                case pause:
                    click (g, g.playPauseButton);
                    break;
                case stop:
                    click (g, g.stopButton);
                    break;
                case back:
                    click (g, g.backButton);
                    break;
                case clockOn:
                case clockOff:
                    click (g, g.clockButton);
                    break;
                case wait1000:
                case wait250:
                    // Each wait advances the shared clock and runs one tick of this case's own
                    // generator.
                    clock.advance (step == wait1000 ? 1000 : 250);
                    g.timerCallback();
                    break;
            }
            if (step == clockOff)
                timeAfterClock = g.getInputTimeMs();
        }

        EXPECT_EQ (g.getInputState(), c.expectedState);
        EXPECT_EQ (g.getInputTimeMs(), c.expectedTime < 0 ? timeAfterClock : c.expectedTime);
        // The play/pause toggle is lit exactly when the state is 2.
        EXPECT_EQ (g.playPauseButton.getToggleState(), c.expectedState == 2);
    }
}

// Remote commands go to the generator, not the card: the card shows them as its own clicks.
TEST_F (GeneratorTest, TheCardShowsWhatTheGeneratorWasToldElsewhere)
{
    auto& input = generator.getInput();

    // 10 h 20 min is 37'200'000 ms. The locate updates the fields without any click on the card.
    input.locate (10 * 3'600'000 + 20 * 60'000);
    EXPECT_EQ (generator.hoursField.getText(), "10");
    EXPECT_EQ (generator.minutesField.getText(), "20");

    input.play();
    EXPECT_TRUE (generator.playPauseButton.getToggleState());
    EXPECT_FALSE (generator.hoursField.isEditable()) << "a running time is not edited";

    input.setTimeOfDay (true);
    EXPECT_TRUE (generator.clockButton.getToggleState());

    // Stop clears both toggles, unlocks the fields and shows the start time. That time is 0 here,
    // so hours read "00".
    input.stop();
    EXPECT_FALSE (generator.playPauseButton.getToggleState());
    EXPECT_FALSE (generator.clockButton.getToggleState());
    EXPECT_TRUE (generator.hoursField.isEditable());
    EXPECT_EQ (generator.hoursField.getText(), "00");
}

TEST_F (GeneratorTest, ClockTakesTheLocalTimeOfDay)
{
    const auto midday = juce::Time (2026, 11, 12, 12, 34, 56, 789, true);
    // 12:34:56.789 local time is 45'296 s plus 789 ms, giving 45'296'789 ms. The clock button
    // starts the generator from that time.
    clock.setWallClockMs (midday.toMilliseconds());

    click (generator, generator.clockButton);
    EXPECT_EQ (generator.getInputTimeMs(), ((12 * 60 + 34) * 60 + 56) * 1000 + 789);
    EXPECT_EQ (generator.getInputState(), 2);
    EXPECT_TRUE (generator.playPauseButton.getToggleState());
    EXPECT_FALSE (generator.hoursField.isEditable());

    // One second later the seconds field has moved from 56 to 57.
    advance (1000);
    EXPECT_EQ (generator.secondsField.getText(), "57");
}

TEST_F (GeneratorTest, FieldEditing)
{
    // 1 h 2 min 3 s 4 ms is 3'600'000 + 120'000 + 3'000 + 4 = 3'723'004 ms, and this becomes both
    // the current time and the start time.
    edit (generator, generator.hoursField, "1");
    edit (generator, generator.minutesField, "2");
    edit (generator, generator.secondsField, "3");
    edit (generator, generator.subSecondField, "4");
    EXPECT_EQ (generator.getInputTimeMs(), 3'723'004);
    EXPECT_EQ (generator.getStartMs(), 3'723'004);

    struct Case
    {
        const char* name;
        juce::Label& field;
        const char* text;
        const char* shown;
    };

    // Each refused edit puts the field's previous value back in its padded form and leaves the
    // time unchanged. 24 is not a valid hour, -1 and "ab" are not valid minutes or seconds, and
    // 1000 does not fit three sub-second digits.
    const Case refused[] = {
        { "hours24", generator.hoursField, "24", "01" },
        { "minutesNegative", generator.minutesField, "-1", "02" },
        { "secondsText", generator.secondsField, "ab", "03" },
        { "subSecondTooLarge", generator.subSecondField, "1000", "004" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        edit (generator, c.field, c.text);
        EXPECT_EQ (c.field.getText(), c.shown);
        EXPECT_EQ (generator.getInputTimeMs(), 3'723'004);
    }

    edit (generator, generator.minutesField, " 59 minutes");
    EXPECT_EQ (generator.minutesField.getText(), "59") << "leading spaces skipped, trailing text ignored";

    // Mode 1 shows hundredths, so "5" means 50 ms and is shown as "05". "100" is out of range and
    // refused.
    click (generator, generator.formatButton);
    ASSERT_EQ (generator.getDisplayMode(), 1);
    edit (generator, generator.subSecondField, "5");
    EXPECT_EQ (generator.getInputTimeMs() % 1000, 50);
    EXPECT_EQ (generator.subSecondField.getText(), "05");
    edit (generator, generator.subSecondField, "100");
    EXPECT_EQ (generator.subSecondField.getText(), "05");
}

TEST_F (GeneratorTest, RunningPastMidnightShowsZerosButKeepsCounting)
{
    edit (generator, generator.hoursField, "23");
    edit (generator, generator.minutesField, "59");
    edit (generator, generator.secondsField, "59");
    edit (generator, generator.subSecondField, "990");

    click (generator, generator.playPauseButton);
    advance (40);

    // 23:59:59.990 plus 40 ms is 86'400'030 ms. The time keeps counting past 86'400'000 rather
    // than wrapping, while the fields show zeros.
    EXPECT_EQ (generator.getInputTimeMs(), 86'400'030);
    for (auto* field : { &generator.hoursField, &generator.minutesField, &generator.secondsField })
        EXPECT_EQ (field->getText(), "00");
    EXPECT_EQ (generator.subSecondField.getText(), "000");
}

TEST_F (GeneratorTest, DisplayRefreshSkipsSmallSteps)
{
    click (generator, generator.playPauseButton);
    // 20 ms after the start is within 25 ms of the shown 0. At 30 ms that tolerance is exceeded,
    // so "030" appears.
    advance (20);
    EXPECT_EQ (generator.subSecondField.getText(), "000") << "within 25 ms of the last shown time";
    advance (10);
    EXPECT_EQ (generator.subSecondField.getText(), "030");
}

TEST_F (GeneratorTest, DisplayModeCycles)
{
    struct Expect
    {
        int mode;
        const char* caption;
        bool subSecondVisible;
        int hoursX;
        const char* fullScreenText;
    };
    // The card starts in mode 0, so three clicks give modes 1, 2 and 0. The hours field moves to x
    // 27, 64 and 14 as the fields to its right change width, and the full-screen clock shows 1234
    // ms as .23, with no fraction, and as .234.
    const Expect cycle[] = { { 1, "mm", true, 175 - 87 - 61, "00:00:01.23" },
                             { 2, "", false, 175 - 50 - 61, "00:00:01" },
                             { 0, "mmm", true, 175 - 100 - 61, "00:00:01.234" } };

    generator.setTimeMs (1234);
    // A size of 350 × 200 gives the layout that these hours positions assume.
    generator.setSize (350, 200);
    for (const auto& e : cycle)
    {
        SCOPED_TRACE (e.mode);
        click (generator, generator.formatButton);
        EXPECT_EQ (generator.getDisplayMode(), e.mode);
        EXPECT_EQ (generator.caption.getText(), e.caption);
        EXPECT_EQ (generator.subSecondField.isVisible(), e.subSecondVisible);
        EXPECT_EQ (generator.hoursField.getX(), e.hoursX);
        EXPECT_EQ (generator.getFullScreenWindow().getFullScreen().getClock().getLabel().getText(), e.fullScreenText);
    }
}

// A stopped generator whose caption has faded has nothing left to do, so its
// timer stops; a start, a stop and a display-mode click each bring it back.
TEST_F (GeneratorTest, StoppedAndFadedCostsNoTimer)
{
    // Ticks at whatever interval the timer currently asks for. It stops after at most 100 ticks,
    // so a timer that never stops fails the check instead of looping forever.
    const auto fadeOut = [this]
    {
        for (int i = 0; i < 100 && generator.isTimerRunning(); ++i)
            advance (generator.getTimerInterval());
    };

    fadeOut();
    EXPECT_FALSE (generator.isTimerRunning()) << "the caption fades, then the timer stops";
    // The caption's colour once it has fully faded.
    EXPECT_EQ (generator.caption.findColour (juce::Label::textColourId), juce::Colour (45, 45, 45));

    click (generator, generator.playPauseButton);
    EXPECT_TRUE (generator.isTimerRunning());
    advance (1000);
    EXPECT_EQ (generator.subSecondField.getText(), "000");
    EXPECT_EQ (generator.secondsField.getText(), "01") << "a start runs the display again";

    click (generator, generator.stopButton);
    fadeOut();
    EXPECT_FALSE (generator.isTimerRunning());

    click (generator, generator.formatButton);
    EXPECT_TRUE (generator.isTimerRunning()) << "a new caption fades again";
    fadeOut();
    EXPECT_FALSE (generator.isTimerRunning());
}

namespace
{
struct RoutedGeneratorTest : ClockedWorkspaceFixture
{
    GeneratorComponent* generator = nullptr;
    SenderComponent* sender = nullptr;

    void SetUp() override
    {
        ClockedWorkspaceFixture::SetUp();
        auto& board = top->getBoard();
        generator = board.addGenerator ("Generator 1", 4000, 4000, 0)->getGenerator();
        sender = board.addSender ("Sender 1");
        ASSERT_NE (board.connect (0, 0, 0), nullptr);
    }
};
} // namespace

TEST_F (RoutedGeneratorTest, PlayStartsAndPauseReleasesItsSenders)
{
    // The routing exists, but a stopped generator does not start its sender.
    EXPECT_FALSE (sender->isRunning()) << "a stopped input does not start its sender";

    click (*generator, generator->playPauseButton);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_TRUE (top->getWorkspace().getRoutings()[0]->active);

    // Half a second of running and one tick put the generator at 4500. Back then sends the sender
    // 4000.
    clock.advance (500);
    generator->timerCallback();
    click (*generator, generator->backButton);
    EXPECT_EQ (sender->getLastInputTime(), 4000) << "back pushes the start time";

    // Pausing releases the sender: it stops, has no active priority, and the routing becomes
    // inactive.
    click (*generator, generator->playPauseButton);
    EXPECT_FALSE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
    EXPECT_FALSE (top->getWorkspace().getRoutings()[0]->active);
}

TEST_F (RoutedGeneratorTest, StopSendsTheSendersToTheStartTime)
{
    // After 3000 ms the generator is at 7000. Stop sends the sender back to 4000 and stops it.
    click (*generator, generator->playPauseButton);
    clock.advance (3000);
    generator->timerCallback();

    click (*generator, generator->stopButton);
    EXPECT_EQ (sender->getLastInputTime(), 4000);
    EXPECT_FALSE (sender->isRunning());
}

TEST_F (RoutedGeneratorTest, RenamingRenamesTheRoutingsInputSide)
{
    // Same pattern as edit(): a silent setText followed by a direct labelTextChanged. The rename
    // reaches the routing's input name as well as the module name.
    generator->nameLabel.setText ("Stage clock", juce::dontSendNotification);
    generator->labelTextChanged (&generator->nameLabel);
    EXPECT_EQ (generator->getModuleName(), "Stage clock");
    EXPECT_EQ (top->getWorkspace().getRoutings()[0]->inputName, "Stage clock");
}

// A running generator wakes when its display is due, not every millisecond,
// and its time is current between those wakes: a sender that takes it over,
// a pause and a jump back all see the time of the moment.
TEST_F (RoutedGeneratorTest, TimeIsCurrentBetweenTicksThatComeWhenTheDisplayIsDue)
{
    click (*generator, generator->playPauseButton);
    // A tick right after play shows 4000 and asks to wake 26 ms later.
    generator->timerCallback();
    EXPECT_EQ (generator->getTimerInterval(), 26) << "the display is due once the time is 26 ms past the time shown";

    clock.advance (10);
    generator->timerCallback();
    // 10 ms later, only 16 ms remain until the display is due.
    EXPECT_EQ (generator->getTimerInterval(), 16);

    clock.advance (15);
    generator->timerCallback();
    EXPECT_EQ (generator->subSecondField.getText(), "000") << "25 ms past the time shown is within the tolerance";
    // At 25 ms past the shown time the display is still within tolerance and is not redrawn, so
    // the next wake is 1 ms away.
    EXPECT_EQ (generator->getTimerInterval(), 1);

    clock.advance (1);
    // At 26 ms past, the display is redrawn at 4026.
    generator->timerCallback();
    EXPECT_EQ (generator->subSecondField.getText(), "026") << "the refresh comes on the same millisecond as with a 1 ms tick";

    clock.advance (7);
    // Between ticks, currentTimeMs reads the clock directly: 4026 + 7 = 4033.
    EXPECT_EQ (generator->currentTimeMs(), 4033);
    sender->chooseActiveInput();
    EXPECT_EQ (sender->getLastInputTime(), 4033) << "a sender choosing its input reads the time of the moment";

    clock.advance (7);
    // Another 7 ms pass, and pausing stores 4040 without any tick.
    click (*generator, generator->playPauseButton);
    EXPECT_EQ (generator->getInputTimeMs(), 4040) << "a pause between ticks keeps the time run until then";

    // Resume, run 20 ms to 4060, and jump back to 4000. Another 5 ms then gives 4005.
    click (*generator, generator->playPauseButton);
    clock.advance (20);
    click (*generator, generator->backButton);
    clock.advance (5);
    EXPECT_EQ (generator->currentTimeMs(), 4005) << "the time run before the jump does not count after it";
}
