/*
 * Draws and drives the plug-in window. A 40 ms timer polls the processor for the host position,
 * the play state, offset changes and a restored state, and redraws the large clock only when its
 * shown frame or position has moved far enough. Buttons pick the frame rate, the offset switch and
 * the clock's unit; each writes to the processor and then refreshes the labels that depend on it.
 * The four offset labels hold the offset split into hours, minutes, seconds and a fourth part in
 * the clock mode's unit. Edits to them are parsed by setOffset and summed back into milliseconds.
 */
#include "plugin/PluginEditor.h"

#include "plugin/ORVMethods.h"

namespace
{
const juce::Colour background { 0xff282828 };
const juce::Colour controlColour { 0xff464646 };
const juce::Colour onTextColour { 0xff282828 };
const juce::Colour offsetOffColour { 0xff969696 };
const juce::Colour captionColour { 0xff787878 };
const juce::Colour waitingColour { 0xff646464 };

// The unit caption flashes from grey level 120 down to 40 in steps of 2 per timer tick, which is
// 40 ticks, or 1.6 s at the 40 ms period.
constexpr int flashFloor = 40;
constexpr int flashStart = 120;
// In the millisecond clock modes the clock is redrawn only once the position is at least this far
// from what it shows. Small jitter is ignored, while a playing transport, about 40 ms per tick,
// still redraws on each tick.
constexpr int redrawToleranceMs = 26;
// 23:59:59.999; later positions, like negative ones, are shown as zero.
constexpr int lastMillisecondOfDay = 86'399'999;

juce::String twoDigits (int v)
{
    return juce::String::formatted ("%02d", v);
}

// Gives the unit of the clock's last field for each clock mode: frames, hundredths or
// milliseconds. Any mode other than 0 or 1 gets the millisecond caption.
const char* captionFor (int mode)
{
    return mode == 0 ? "FF" : mode == 1 ? "mm"
                                        : "mmm";
}

// Builds a 30 x 12 transparent image with three white dots, each 5 px across and 6 px apart, for
// the clock-mode button's face.
juce::Image clockModePicture()
{
    juce::Image image (juce::Image::ARGB, 30, 12, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    for (int i = 0; i < 3; ++i)
        g.fillEllipse (7.0f + 6.0f * (float) i, 3.5f, 5.0f, 5.0f);
    return image;
}
} // namespace

MVDAWReaderAudioProcessorEditor::MVDAWReaderAudioProcessorEditor (MVDAWReaderAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colour (IosLookAndFeel::popupText));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (IosLookAndFeel::popupHighlightedBackground));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (IosLookAndFeel::popupBackground));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (IosLookAndFeel::popupHighlightedText));
    lookAndFeel.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::TextEditor::highlightColourId, juce::Colours::darkgrey);
    lookAndFeel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    setLookAndFeel (&lookAndFeel);

    // The four rate buttons and the offset switch toggle themselves on click; showRate afterwards
    // leaves exactly one rate button on.
    for (auto* b : { &rate24Button, &rate25Button, &rate30Button, &rate2997Button, &offsetSwitch })
    {
        b->setClickingTogglesState (true);
        b->setColour (juce::TextButton::buttonColourId, controlColour);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgreen);
        b->setColour (juce::TextButton::textColourOnId, onTextColour);
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    // The connected edges square off the inner corners, so the four rate buttons read as one
    // segmented row.
    rate24Button.setConnectedEdges (juce::Button::ConnectedOnRight);
    rate25Button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    rate30Button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    rate2997Button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    offsetSwitch.setConnectedEdges (juce::Button::ConnectedOnRight); // the offset tab continues it

    // offsetFields()[i] counts on from hoursField, so this loop relies on the four labels staying
    // declared together in hours, minutes, seconds, fourth order. A single click edits, and losing
    // focus keeps the typed text.
    for (int i = 0; i < 4; ++i)
    {
        auto& field = offsetFields()[i];
        field.setEditable (true, true, false);
        field.setJustificationType (juce::Justification::centredLeft);
        field.setBorderSize ({});
        field.addListener (this);
        addAndMakeVisible (field);
    }
    // The spaces place each mark in the gap between two fields. The label lets clicks pass through
    // to the fields under it.
    separators.setText (":     :     .", juce::dontSendNotification);
    separators.setBorderSize ({});
    separators.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (separators);

    clock.setJustificationType (juce::Justification::centred);
    clock.setFont (juce::Font (50.0f));
    addAndMakeVisible (clock);

    unitCaption.setFont (juce::Font (13.0f));
    unitCaption.setColour (juce::Label::textColourId, captionColour);
    unitCaption.setText (captionFor (clockMode), juce::dontSendNotification);
    addAndMakeVisible (unitCaption);

    const auto picture = clockModePicture();
    // The same picture is used for every state: half opacity at rest, full opacity on hover and
    // press.
    clockModeButton.setImages (false, true, true, picture, 0.5f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    clockModeButton.addListener (this);
    addAndMakeVisible (clockModeButton);

    hostCaption.setFont (juce::Font (15.0f));
    hostCaption.setText ("Host Clock", juce::dontSendNotification);
    // Added hidden; applyOffsetSwitchLook shows the host clock row only while the offset is on,
    // when the large clock differs from the host.
    addChildComponent (hostCaption);
    addChildComponent (hostPosition);

    waitingNote.setText ("[Waiting for DAW to play]", juce::dontSendNotification);
    waitingNote.setJustificationType (juce::Justification::centred);
    waitingNote.setColour (juce::Label::textColourId, waitingColour);
    addAndMakeVisible (waitingNote);

    nameField.setJustificationType (juce::Justification::centred);
    nameField.setEditable (true, true, false);
    nameField.setText (processor.getInstanceName(), juce::dontSendNotification);
    nameField.addListener (this);
    addAndMakeVisible (nameField);

    // The switch state is set before applyOffsetSwitchLook reads it. lastOffset is taken after the
    // fields are filled, so the first tick sees no change to refill.
    offsetSwitch.setToggleState (processor.isOffsetEnabled(), juce::dontSendNotification);
    applyOffsetSwitchLook();
    refillOffsetFields (processor.getOffset());
    lastOffset = processor.getOffset();
    showRate (processor.getRate());
    setPlayingLook (false);

    // Forced, so the clock gets text even if the position equals the initial shown values.
    updateClock (true);
    setSize (editorWidth, editorHeight);
    startTimer (timerPeriodMs);
}

MVDAWReaderAudioProcessorEditor::~MVDAWReaderAudioProcessorEditor()
{
    // The timer stops first so no tick touches the labels during destruction. The look-and-feel is
    // detached before the member that owns it is destroyed.
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void MVDAWReaderAudioProcessorEditor::refillOffsetFields (int offsetMs)
{
    // Integer division truncates toward zero: 3,723,456 ms gives 1, 2, 3 and 456, and a negative
    // offset gives negative parts. Hours wrap at 24, so the day-long bound of 86,400,000 shows as
    // all zeros.
    offsetHours = offsetMs / 3'600'000 % 24;
    offsetMinutes = offsetMs / 60'000 % 60;
    offsetSeconds = offsetMs / 1000 % 60;
    offsetMilliseconds = offsetMs % 1000;

    hoursField.setText (twoDigits (offsetHours), juce::dontSendNotification);
    minutesField.setText (twoDigits (offsetMinutes), juce::dontSendNotification);
    secondsField.setText (twoDigits (offsetSeconds), juce::dontSendNotification);
    setFrameOffsetLabel();
}

void MVDAWReaderAudioProcessorEditor::setFrameOffsetLabel()
{
    // Converts the offset's milliseconds to the fourth field's unit. For example, 456 ms shows as
    // 11 frames at 25 fps (round 11.4), as 46 hundredths, or as 456. The drop-frame rate converts
    // with its fps of 30.
    const auto m = offsetMilliseconds;

    if (clockMode == 0)
    {
        fourthFieldValue = (int) std::lround (processor.getRate().fps * (m / 1000.0));
        fourthField.setText (twoDigits (fourthFieldValue), juce::dontSendNotification);
    }
    else if (clockMode == 1)
    {
        fourthFieldValue = (int) std::lround (m / 10.0);
        fourthField.setText (twoDigits (fourthFieldValue), juce::dontSendNotification);
    }
    else
    {
        fourthFieldValue = m;
        fourthField.setText (juce::String::formatted ("%03d", m), juce::dontSendNotification);
    }
}

void MVDAWReaderAudioProcessorEditor::applyOffsetSwitchLook()
{
    // Pushes the switch state to the processor, then repaints so paint redraws the tab beside it
    // in the switch's colour.
    const auto on = offsetSwitch.getToggleState();
    processor.setOffsetEnabled (on);
    repaint();

    hostCaption.setVisible (on);
    hostPosition.setVisible (on);

    // Dark text on the green tab when the switch is on, grey on the dark tab when it is off.
    const auto colour = on ? onTextColour : offsetOffColour;
    for (int i = 0; i < 4; ++i)
        offsetFields()[i].setColour (juce::Label::textColourId, colour);
    separators.setColour (juce::Label::textColourId, on ? juce::Colours::black : offsetOffColour);
}

void MVDAWReaderAudioProcessorEditor::showRate (FrameRate rate)
{
    // A drop-frame rate picks the 29.97 button whatever its fps. Otherwise 25 and 30 pick their
    // own buttons, and any other fps falls to 24.
    auto* on = rate.dropFrame ? &rate2997Button : rate.fps == 25 ? &rate25Button
                                              : rate.fps == 30   ? &rate30Button
                                                                 : &rate24Button;
    // Set without notification, so this never re-enters buttonClicked.
    for (auto* b : { &rate24Button, &rate25Button, &rate30Button, &rate2997Button })
        b->setToggleState (b == on, juce::dontSendNotification);
}

void MVDAWReaderAudioProcessorEditor::setPlayingLook (bool playing)
{
    // Cached so timerCallback restyles only when the host's play state flips.
    playingLook = playing;
    const auto colour = playing ? juce::Colours::lightgreen : juce::Colours::lightblue;
    clock.setColour (juce::Label::textColourId, colour);
    hostPosition.setColour (juce::Label::textColourId, colour);
    waitingNote.setVisible (! playing);
}

//==============================================================================
void MVDAWReaderAudioProcessorEditor::timerCallback()
{
    if (flashLevel > flashFloor)
    {
        flashLevel -= 2;
        unitCaption.setColour (juce::Label::textColourId, juce::Colour::greyLevel ((float) flashLevel / 255.0f));
    }

    // Runs only once. A host may restore the state after the window opened, so the first tick
    // after setStateInformation reloads the name, offset, switch and rate.
    if (! synchronised && processor.wasStateRestored())
    {
        nameField.setText (processor.getInstanceName(), juce::dontSendNotification);
        refillOffsetFields (processor.getOffset());
        offsetSwitch.setToggleState (processor.isOffsetEnabled(), juce::dontSendNotification);
        applyOffsetSwitchLook();
        showRate (processor.getRate());
        synchronised = true;
        repaint();
    }

    // Catches offset changes made elsewhere, such as MIDI notes on the audio thread or the
    // processor bounding an edited value.
    if (processor.getOffset() != lastOffset)
    {
        refillOffsetFields (processor.getOffset());
        lastOffset = processor.getOffset();
    }

    // Hours keep the position's sign. Minutes, seconds and hundredths come from its magnitude, and
    // milliseconds are truncated, so 3,723,456 ms shows as 01:02:03.45.
    const auto ms = processor.getHostPositionMs();
    const auto magnitude = std::abs (ms);
    hostPosition.setText (juce::String::formatted ("%02d:%02d:%02d.%02d", ms / 3'600'000, magnitude / 60'000 % 60, magnitude / 1000 % 60, magnitude % 1000 / 10),
                          juce::dontSendNotification);

    if (processor.isHostPlaying() != playingLook)
        setPlayingLook (processor.isHostPlaying());

    updateClock (false);
}

void MVDAWReaderAudioProcessorEditor::updateClock (bool force)
{
    // The offset is added only while it is enabled.
    const int ms = processor.isOffsetEnabled() ? processor.getHostPositionMs() + processor.getOffset() : processor.getHostPositionMs();
    const auto rate = processor.getRate();

    if (clockMode == 0)
    {
        // Drop-frame counts are laid out at 30 frames a second. At 25 fps, count 93,083 gives 1 h
        // (/90,000), 2 min (/1,500 % 60), 3 s (/25 % 60) and frame 8, so the clock shows
        // 01:02:03.08.
        const auto fps = rate.dropFrame ? 30 : rate.fps;
        const auto count = rate.dropFrame ? frameCounterAtOrAfter (ms, rate).counter : frameCountFromMilliseconds (ms, rate);
        if (! force && count == shownFrameCount)
            return;

        shownFrameCount = count;
        // A negative count, or a position past the day's end, shows 00:00:00.00.
        const bool outside = count < 0 || ms > lastMillisecondOfDay;
        const auto c = outside ? 0 : count;
        clock.setText (juce::String::formatted ("%02d:%02d:%02d.%02d", c / (fps * 3600), c / (fps * 60) % 60, c / fps % 60, c % fps),
                       juce::dontSendNotification);
        return;
    }

    if (! force && std::abs (ms - shownPosition) < redrawToleranceMs)
        return;

    shownPosition = ms;
    const auto inside = ms >= 0 && ms <= lastMillisecondOfDay;
    clock.setText (formatClock (inside ? ms : 0, (ClockMode) clockMode, rate).c_str(), juce::dontSendNotification);
}

//==============================================================================
void MVDAWReaderAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &offsetSwitch)
    {
        applyOffsetSwitchLook();
        return;
    }

    // Maps each rate button to its rate. A click on the already active button also lands here,
    // because the click first toggles it off.
    const struct
    {
        juce::Button* button;
        FrameRate rate;
    } rates[] = { { &rate24Button, fps24 }, { &rate25Button, fps25 }, { &rate30Button, fps30 }, { &rate2997Button, fps2997 } };

    for (const auto& r : rates)
        if (button == r.button)
        {
            processor.setRate (r.rate);
            showRate (r.rate); // an active button clicked again stays active
            // In mode 0 the fourth offset field is in frames, so a new rate reconverts it. The
            // clock is forced because the same milliseconds now give a different frame count.
            setFrameOffsetLabel();
            updateClock (true);
            return;
        }

    if (button == &clockModeButton)
    {
        // Cycles through 0, 1, 2 and back to 0. The fourth field is reconverted from the unchanged
        // milliseconds, and resized moves the caption, whose x depends on the mode.
        clockMode = (clockMode + 1) % 3;
        updateClock (true);
        unitCaption.setText (captionFor (clockMode), juce::dontSendNotification);
        flashLevel = flashStart;
        processor.setClockMode (clockMode);
        setFrameOffsetLabel();
        resized();
    }
}

void MVDAWReaderAudioProcessorEditor::labelTextChanged (juce::Label* label)
{
    if (label == &nameField)
    {
        processor.setInstanceName (nameField.getText());
        return;
    }

    // Kept parallel to offsetFields(): the pointer for field i receives that field's parsed value.
    int* values[] = { &offsetHours, &offsetMinutes, &offsetSeconds, &fourthFieldValue };
    for (int i = 0; i < 4; ++i)
    {
        if (label != &offsetFields()[i])
            continue;

        bool changed = false;
        // A rejected text changes neither value, so the write-back restores the field's previous
        // text.
        setOffset (label->getText().toStdString(), i, processor.getRate().fps, clockMode, *values[i], offsetMilliseconds, changed);
        label->setText (twoDigits (*values[i]), juce::dontSendNotification);

        // The parts are summed into milliseconds, and the processor bounds the result to a day.
        // lastOffset isn't updated here, so the next tick sees the change and re-splits the stored
        // offset into the fields.
        if (changed)
            processor.setOffset (offsetMilliseconds + offsetHours * 3'600'000 + offsetMinutes * 60'000 + offsetSeconds * 1000);
        return;
    }
}

void MVDAWReaderAudioProcessorEditor::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // Keeps the name centred while it is being edited, as it is in the label.
    if (label == &nameField)
        editor.setJustification (juce::Justification::centredTop);
}

//==============================================================================
void MVDAWReaderAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.fillAll (background);

    // The logo: the company's initial in a ring.
    g.setColour (controlColour);
    g.drawEllipse (w - 65.0f, h - 65.0f, 40.0f, 40.0f, 3.0f);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("O", juce::Rectangle<float> (w - 65.0f, h - 65.0f, 40.0f, 40.0f), juce::Justification::centred);

    // A rounded panel behind nameField, whose bounds sit 5 px inside it.
    g.setColour (controlColour);
    g.fillRoundedRectangle (75.0f, 215.0f, 200.0f, 34.0f, 10.0f);

    // Draws the offset tab from the centre to 100 px right, level with offsetSwitch, with a
    // rounded bottom-right corner. The offset fields sit on it, and it turns green with the
    // switch.
    juce::Path tab;
    tab.startNewSubPath (w / 2, 56.0f);
    tab.lineTo (w / 2 + 100, 56.0f);
    tab.lineTo (w / 2 + 100, 81.0f);
    tab.cubicTo (w / 2 + 100, 86.0f, w / 2 + 95, 91.0f, w / 2 + 90, 91.0f);
    tab.lineTo (w / 2, 91.0f);
    tab.closeSubPath();
    g.setColour (offsetSwitch.getToggleState() ? juce::Colours::lightgreen : controlColour);
    g.fillPath (tab);
}

void MVDAWReaderAudioProcessorEditor::resized()
{
    const auto w = getWidth();

    // Rate buttons sit 50 px apart and are 49 px wide, leaving 1 px seams. The last one is 50 px
    // wide, so the row ends at w / 2 + 100, like the tab.
    rate24Button.setBounds (w / 2 - 100, 20, 49, 35);
    rate25Button.setBounds (w / 2 - 50, 20, 49, 35);
    rate30Button.setBounds (w / 2, 20, 49, 35);
    rate2997Button.setBounds (w / 2 + 50, 20, 50, 35);
    offsetSwitch.setBounds (w / 2 - 100, 56, 99, 35);
    // The fields are 24 px apart, starting 2 px left of the centre.
    for (int i = 0; i < 4; ++i)
        offsetFields()[i].setBounds (w / 2 - 2 + 24 * i, 66, 40, 15);
    separators.setBounds (w / 2 + 16, 66, 100, 15);
    clock.setBounds (w / 2 - 150, 110, 300, 50);
    // The caption moves left as it grows from FF to mm to mmm, so a mode change must lay it out
    // again.
    const auto captionX = clockMode == 0 ? w / 2 + 88 : clockMode == 1 ? w / 2 + 84
                                                                       : w / 2 + 82;
    unitCaption.setBounds (captionX, 153, 38, 15);
    clockModeButton.setBounds (w / 2 - 15, 163, 30, 12);
    hostCaption.setBounds (w / 2 - 80, 185, 80, 16);
    hostPosition.setBounds (w / 2, 185, 150, 16);
    waitingNote.setBounds (w / 2 - 100, 94, 200, 14);
    nameField.setBounds (75, 220, 200, 24);
}
