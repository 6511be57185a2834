/*
 * These tests check the offset parser setOffset against a table, then drive a real processor and
 * its editor through a fixture. EditorTest types into labels with synchronous notification and
 * clicks buttons by toggling them and calling buttonClicked directly, so no message loop is
 * needed. Typing and clicking push offset, rate and clock-mode changes into the processor straight
 * away. Changes on the processor side reach the editor only when timerCallback runs, which the
 * tests call by hand.
 */
#include "plugin/ORVMethods.h"
#include "plugin/PluginEditor.h"

#include <gtest/gtest.h>

TEST (ORVMethods, OffsetFieldsAcceptTheirRangesOnly)
{
    // The table shows the following behaviour. Field 0 takes -23 to 23, and field 2 refuses 60.
    // Leading spaces are skipped and trailing text is ignored, so "  12abc" gives 12. Field 3
    // alone writes ms. In frame mode, 12 frames at 25 fps is 12 × 1000 / 25 = 480, and 1 frame at
    // 24 fps gives 42 (41.67 rounded). Hundredths mode turns 50 into 500, and milliseconds mode
    // passes 999 through.
    struct Case
    {
        const char* text;
        int field, fps, clockMode;
        bool accepted;
        int expectedValue, expectedMs;
    };

    // Field value and milliseconds start at 7 and 70; a refusal keeps them.
    const Case cases[] = {
        { "5", 0, 25, 0, true, 5, 70 },
        { "24", 0, 25, 0, false, 7, 70 },
        { "-23", 0, 25, 0, true, -23, 70 },
        { "  12abc", 1, 25, 0, true, 12, 70 },
        { "+59", 2, 25, 0, true, 59, 70 },
        { "60", 2, 25, 0, false, 7, 70 },
        { "-1", 1, 25, 0, true, -1, 70 },
        { "abc", 1, 25, 0, false, 7, 70 },
        { "", 1, 25, 0, false, 7, 70 },
        { "99999999999", 1, 25, 0, false, 7, 70 },
        { "12", 3, 25, 0, true, 12, 480 },
        { "25", 3, 25, 0, false, 7, 70 },
        { "-24", 3, 25, 0, true, -24, -960 },
        { "15", 3, 30, 0, true, 15, 500 },
        { "1", 3, 24, 0, true, 1, 42 },
        { "50", 3, 25, 1, true, 50, 500 },
        { "100", 3, 25, 1, false, 7, 70 },
        { "999", 3, 25, 2, true, 999, 999 },
        { "-1000", 3, 25, 2, false, 7, 70 },
        { "5", 4, 25, 0, false, 7, 70 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.text + "\" in field " + std::to_string (c.field));
        int value = 7, ms = 70;
        bool changed = false;
        setOffset (c.text, c.field, c.fps, c.clockMode, value, ms, changed);
        EXPECT_EQ (changed, c.accepted);
        EXPECT_EQ (value, c.expectedValue);
        EXPECT_EQ (ms, c.expectedMs);
    }
}

namespace
{
// processor is declared before editor, so the editor is destroyed first. The cast gives the tests
// access to the editor's public fields and buttons.
struct EditorTest : ::testing::Test
{
    MVDAWReaderAudioProcessor processor;
    std::unique_ptr<MVDAWReaderAudioProcessorEditor> editor { static_cast<MVDAWReaderAudioProcessorEditor*> (processor.createEditor()) };

    void type (juce::Label& field, const juce::String& text)
    {
        // Synchronous notification runs the editor's label listener before setText returns, so the
        // very next line can check the processor.
        field.setText (text, juce::sendNotificationSync);
    }

    // What a mouse click does, without waiting for the message loop.
    void click (juce::Button& button)
    {
        // The toggle changes without notification, as a real click would, so buttonClicked already
        // sees the new state.
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        editor->buttonClicked (&button);
    }
};
} // namespace

TEST_F (EditorTest, LayoutAndFirstLook)
{
    EXPECT_EQ (editor->getWidth(), 350);
    EXPECT_EQ (editor->getHeight(), 270);
    EXPECT_EQ (editor->rate24Button.getBounds(), juce::Rectangle<int> (75, 20, 49, 35));
    EXPECT_EQ (editor->rate2997Button.getBounds(), juce::Rectangle<int> (225, 20, 50, 35));
    EXPECT_TRUE (editor->rate24Button.getToggleState());
    EXPECT_EQ (editor->clock.getText(), "00:00:00.00");
    EXPECT_EQ (editor->nameField.getText(), "ORV DAW Reader");
    EXPECT_TRUE (editor->waitingNote.isVisible());
    EXPECT_FALSE (editor->hostPosition.isVisible());
}

// Typing 5 into hours gives 5 × 3,600,000 = 18,000,000 ms. A refused 24 leaves that value in
// place.
TEST_F (EditorTest, OffsetFieldsEditTheProcessorsOffset)
{
    type (editor->hoursField, "5");
    EXPECT_EQ (processor.getOffset(), 18'000'000);
    type (editor->hoursField, "24");
    EXPECT_EQ (editor->hoursField.getText(), "05") << "a refused entry shows the old value again";
    EXPECT_EQ (processor.getOffset(), 18'000'000);

    type (editor->hoursField, "1");
    type (editor->minutesField, "-1");
    EXPECT_EQ (processor.getOffset(), 3'540'000);
    // The offset of 3,600,000 − 60,000 = 3,540,000 ms is 0 h 59 min. Redrawing therefore turns the
    // typed -1 into "59" and the hours into "00".
    editor->timerCallback();
    EXPECT_EQ (editor->hoursField.getText(), "00");
    EXPECT_EQ (editor->minutesField.getText(), "59");

    // Frames at 25 fps, then hundredths and milliseconds.
    type (editor->hoursField, "0");
    type (editor->minutesField, "0");
    click (editor->rate25Button);
    type (editor->fourthField, "12");
    EXPECT_EQ (processor.getOffset(), 480);
    type (editor->fourthField, "25");
    EXPECT_EQ (processor.getOffset(), 480);
    // Here 29.97 is counted as 30 frames per second: 15 frames is 15 × 1000 / 30 = 500 ms.
    click (editor->rate2997Button);
    type (editor->fourthField, "15");
    EXPECT_EQ (processor.getOffset(), 500);

    // Each mode switch re-expresses the same 500 ms offset: "50" in hundredths, then "500" in
    // milliseconds.
    click (editor->clockModeButton);
    EXPECT_EQ (editor->fourthField.getText(), "50");
    type (editor->fourthField, "50");
    EXPECT_EQ (processor.getOffset(), 500);
    click (editor->clockModeButton);
    EXPECT_EQ (editor->fourthField.getText(), "500");
}

TEST_F (EditorTest, RateButtonsAndClockModes)
{
    click (editor->rate25Button);
    click (editor->rate25Button);
    EXPECT_TRUE (editor->rate25Button.getToggleState()) << "an active button clicked again stays active";
    EXPECT_FALSE (editor->rate24Button.getToggleState());
    EXPECT_EQ (processor.getRate(), fps25);
    EXPECT_EQ (processor.getFpsVal(), 25);

    click (editor->rate2997Button);
    EXPECT_EQ (processor.getRate(), fps2997);
    EXPECT_EQ (processor.getRateValue(), 29.97);

    struct Mode
    {
        const char* caption;
        int captionX;
    };
    // Starting from mode 0, each click moves one step through mode 1 ("mm"), mode 2 ("mmm") and
    // back to mode 0 ("FF"). Three clicks therefore end where the test began.
    for (const Mode& m : { Mode { "mm", 259 }, Mode { "mmm", 257 }, Mode { "FF", 263 } })
    {
        click (editor->clockModeButton);
        EXPECT_EQ (editor->unitCaption.getText(), m.caption);
        EXPECT_EQ (editor->unitCaption.getX(), m.captionX);
    }
    EXPECT_EQ (processor.getClockMode(), 0);
}

TEST_F (EditorTest, ClockFollowsTheHostAndShowsZerosPastADay)
{
    struct FakePlayHead : juce::AudioPlayHead
    {
        PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    } head;

    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> audio (2, 480);
    juce::MidiBuffer midi;

    struct Case
    {
        double seconds;
        int clockMode;
        const char* expected;
    };
    // 3723.5 s is 1 h 2 min 3.5 s. At the default 24 fps, half a second is frame 12; in hundredths
    // it is 50 and in milliseconds 500. 86400 s is a full day, and the clock shows zeros for it.
    const Case cases[] = {
        { 3723.5, 0, "01:02:03.12" },
        { 3723.5, 1, "01:02:03.50" },
        { 3723.5, 2, "01:02:03.500" },
        { 86400.0, 0, "00:00:00.00" },
        { 86400.0, 1, "00:00:00.00" },
        { 86400.0, 2, "00:00:00.000" },
    };

    int mode = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // mode mirrors the editor's clock mode, because each click advances it by one, modulo 3.
        while (mode != c.clockMode)
        {
            click (editor->clockModeButton);
            mode = (mode + 1) % 3;
        }
        head.info.setTimeInSeconds (c.seconds);
        head.info.setIsPlaying (true);
        processor.processBlock (audio, midi);
        editor->timerCallback();
        EXPECT_EQ (editor->clock.getText(), c.expected);
        EXPECT_FALSE (editor->waitingNote.isVisible());
        EXPECT_EQ (editor->clock.findColour (juce::Label::textColourId), juce::Colours::lightgreen);
    }

    // With the offset switched on, the host position label shows the day-long host time that the
    // clock showed as zeros.
    click (editor->offsetSwitch);
    EXPECT_TRUE (processor.isOffsetEnabled());
    EXPECT_TRUE (editor->hostPosition.isVisible());
    EXPECT_EQ (editor->hostPosition.getText(), "24:00:00.00");
}

TEST_F (EditorTest, RestoredStateReachesAnOpenEditorOnce)
{
    MVDAWReaderAudioProcessor other;
    other.setInstanceName ("Stage Left");
    other.setOffsetEnabled (true);
    other.setOffset (61'000);
    other.setRate (fps30);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    // The state comes from another processor. The open editor shows it once timerCallback runs:
    // 61,000 ms appears as "01" minutes and "01" seconds.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    editor->timerCallback();
    EXPECT_EQ (editor->nameField.getText(), "Stage Left");
    EXPECT_TRUE (editor->offsetSwitch.getToggleState());
    EXPECT_TRUE (editor->rate30Button.getToggleState());
    EXPECT_EQ (editor->minutesField.getText(), "01");
    EXPECT_EQ (editor->secondsField.getText(), "01");

    // The name typed into the editor goes into the announcement.
    type (editor->nameField, "Renamed");
    EXPECT_EQ (processor.getInstanceName(), "Renamed");
    // The name inside the datagram is padded with spaces, so only its first seven characters are
    // compared.
    const auto read = DawLinkDatagram::readIdentification (processor.getIdentificationDatagram().data(), 51);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name.substr (0, 7), "Renamed");
}
