/*
 * Builds the settings panel of a sender card and lays it out as four fixed rows, each 35 pixels
 * tall: frame rate, one destination row, the offset fields and the display form. The four
 * destination widgets share the second row, and showRowFor keeps at most one of them visible, so
 * they never draw over each other. The owning code reads and fills the public widgets directly;
 * the panel itself only sets their defaults and positions.
 */
#include "SettingsComponentSender.h"

namespace
{
const juce::Colour panelColour { 0xff3a3a3a };
const juce::Colour lineColour { 0xff282828 };
// Row pitch: rows start at 0, 35, 70 and 105, which is where paint draws its dividers.
constexpr int rowHeight = 35;
} // namespace

SettingsComponentSender::SettingsComponentSender()
{
    // Cleared in the destructor, so the component no longer refers to the member look-and-feel
    // when that member is destroyed.
    setLookAndFeel (&lookAndFeel);

    // Item IDs start at 1 because a ComboBox treats ID 0 as nothing selected.
    frameRateBox.addItem ("24FPS", 1);
    frameRateBox.addItem ("25FPS", 2);
    frameRateBox.addItem ("30FPS", 3);
    frameRateBox.addItem ("29.97FPS DF", 4);
    frameRateBox.setSelectedId (1, juce::dontSendNotification);

    addressLabel.setText ("127.0.0.1", juce::dontSendNotification);
    // Edited by double-click only, and leaving the field keeps what was typed.
    addressLabel.setEditable (false, true, false);
    addressLabel.setJustificationType (juce::Justification::centred);

    midiOutputBox.setTextWhenNothingSelected ("Select output");
    midiOutputBox.setTextWhenNoChoicesAvailable ("No outputs available");

    triggerModeBox.addItem ("POST request", 1);
    triggerModeBox.setTextWhenNothingSelected ("Select mode");
    triggerModeBox.setTextWhenNoChoicesAvailable ("No modes available");

    offsetCaption.setText ("Offset:", juce::dontSendNotification);
    offsetCaption.setFont (13.0f);

    for (auto* field : { &offsetHours, &offsetMinutes, &offsetSeconds, &offsetSubSecond })
    {
        field->setEditable (false, true, false);
        field->setJustificationType (juce::Justification::centred);
        field->setFont (13.0f);
        field->setBorderSize ({});
        field->setText ("00", juce::dontSendNotification);
    }

    // The spaces place each separator in the gap between two of the 33-pixel fields laid over this
    // label.
    offsetSeparators.setText (":       :       .", juce::dontSendNotification);
    offsetSeparators.setFont (13.0f);
    offsetSeparators.setBorderSize ({});
    // The separator label overlaps every field after the hours, so it must let clicks through for
    // the fields' double-click editing to work.
    offsetSeparators.setInterceptsMouseClicks (false, false);

    displayModeBox.addItem ("HH:MM:SS:FF", 1);
    displayModeBox.addItem ("HH:MM:SS:mm", 2);
    displayModeBox.addItem ("HH:MM:SS:mmm", 3);
    displayModeBox.addItem ("HH:MM:SS", 4);
    displayModeBox.setSelectedId (1, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &frameRateBox, &offsetCaption, &offsetSeparators, &offsetHours, &offsetMinutes,
                                                             &offsetSeconds, &offsetSubSecond, &displayModeBox })
        addAndMakeVisible (c);

    // Added hidden; showRowFor decides which one appears.
    for (auto* c : std::initializer_list<juce::Component*> { &addressLabel, &midiOutputBox, &audioOutputBox, &triggerModeBox })
        addChildComponent (c);

    // Mode 0 by default, so the audio output row is the one first shown.
    showRowFor (0);
}

SettingsComponentSender::~SettingsComponentSender()
{
    setLookAndFeel (nullptr);
}

// For mode 3 or any value outside 0, 1, 2 and 4, every destination row is hidden and the second
// row stays empty.
void SettingsComponentSender::showRowFor (int outputMode)
{
    audioOutputBox.setVisible (outputMode == 0);
    midiOutputBox.setVisible (outputMode == 1);
    addressLabel.setVisible (outputMode == 2);
    triggerModeBox.setVisible (outputMode == 4);
}

void SettingsComponentSender::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

    g.setColour (lineColour);
    // The dividers sit at the top and bottom of the offset row (70 to 105) that resized lays out.
    g.drawLine (0.0f, 70.0f, (float) getWidth(), 70.0f, 0.3f);
    g.drawLine (0.0f, 105.0f, (float) getWidth(), 105.0f, 0.3f);
}

void SettingsComponentSender::resized()
{
    const auto w = getWidth();

    frameRateBox.setBounds (0, 0, w, rowHeight);
    // All four share one rectangle; only the one that showRowFor left visible shows.
    for (auto* row : std::initializer_list<juce::Component*> { &addressLabel, &midiOutputBox, &audioOutputBox, &triggerModeBox })
        row->setBounds (0, rowHeight, w, rowHeight);

    // The offset widgets are 16 pixels tall inside the 70 to 105 row. Hours starts at x = 70, and
    // each later field starts 31 or 30 pixels further on, so neighbouring fields overlap by a few
    // pixels.
    offsetCaption.setBounds (10, 80, 80, 16);
    offsetHours.setBounds (70, 80, 33, 16);
    offsetMinutes.setBounds (101, 80, 33, 16);
    offsetSeconds.setBounds (132, 80, 33, 16);
    offsetSubSecond.setBounds (162, 80, 33, 16);
    offsetSeparators.setBounds (93, 80, 100, 16);
    displayModeBox.setBounds (0, 105, w, rowHeight);
}
