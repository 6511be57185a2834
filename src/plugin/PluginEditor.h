/*
 * Declares the plug-in window, which listens to its own buttons and labels and polls the processor
 * on a timer. It keeps copies of the values it shows, so it redraws only when they change.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "displays/IosLookAndFeel.h"
#include "plugin/PluginProcessor.h"

// The plug-in's window: the host position as a large clock (offset applied),
// the frame rate, the custom offset, the instance name the application lists
// and the clock's unit. Every setting lives in the processor, which works the
// same with the window closed.
class MVDAWReaderAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Timer,
                                        public juce::Button::Listener,
                                        public juce::Label::Listener
{
public:
    // A fixed size that resized and paint lay out against; the 40 ms timer ticks 25 times a
    // second.
    static constexpr int editorWidth = 350;
    static constexpr int editorHeight = 270;
    static constexpr int timerPeriodMs = 40;

    explicit MVDAWReaderAudioProcessorEditor (MVDAWReaderAudioProcessor&);
    ~MVDAWReaderAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;

    void updateClock (bool force);
    void setFrameOffsetLabel();

    int getClockMode() const noexcept { return clockMode; }

    juce::TextButton rate24Button { "24 FPS" };
    juce::TextButton rate25Button { "25 FPS" };
    juce::TextButton rate30Button { "30 FPS" };
    juce::TextButton rate2997Button { "29.97 DF" };
    juce::TextButton offsetSwitch { "Custom Offset" };
    // Declared together in this order, because offsetFields() reads them as four consecutive
    // labels starting at hoursField.
    juce::Label hoursField, minutesField, secondsField, fourthField;
    juce::Label separators;
    juce::Label clock;
    juce::Label unitCaption;
    juce::ImageButton clockModeButton;
    juce::Label hostCaption;
    juce::Label hostPosition;
    juce::Label waitingNote;
    juce::Label nameField;

private:
    void refillOffsetFields (int offsetMs);
    void applyOffsetSwitchLook();
    void showRate (FrameRate rate);
    void setPlayingLook (bool playing);
    juce::Label* offsetFields() noexcept { return &hoursField; }

    MVDAWReaderAudioProcessor& processor;
    IosLookAndFeel lookAndFeel { IosLookAndFeel::Host::plugIn };

    // The offset split for the fields; offsetMilliseconds is the part below a second, in
    // milliseconds.
    int offsetHours = 0, offsetMinutes = 0, offsetSeconds = 0, offsetMilliseconds = 0;
    // The fourth field's value in the clock mode's unit: frames, hundredths or milliseconds.
    int fourthFieldValue = 0;
    // The processor offset the fields were last filled from.
    int lastOffset = 0;
    int clockMode = 0;
    int shownPosition = 0;
    // The frame count and millisecond position the clock shows, compared on each tick to skip
    // redraws.
    int shownFrameCount = -1;
    bool playingLook = false;
    // The caption's grey level, starting equal to flashStart and fading to flashFloor.
    int flashLevel = 120;
    // Set once the restored state has been loaded into the controls.
    bool synchronised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MVDAWReaderAudioProcessorEditor)
};
