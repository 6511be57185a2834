/*
 * Builds the receiver settings panel. Four choice boxes share one look and feel and one empty-list
 * message. The pre- and post-roll value labels sit on the top row with captions laid over them.
 * The three input choices share one row, where showInputRow leaves at most one visible. The fill
 * methods rebuild a choice with ids counting from 1. The MIDI and audio fills also refresh the
 * placeholder, so an empty list reads as empty in the box itself. The clock-mode choice is filled
 * once here and is the only choice visible from the start.
 */
#include "SettingsComponentReceiver.h"

namespace
{
const juce::Colour panelColour { 0xff282828 };
const juce::Colour captionColour { 0xff787878 };
const juce::Colour valueColour { 0xffdcdcdc };

const juce::StringArray clockModeTexts { "HH:MM:SS:FF", "HH:MM:SS:mm", "HH:MM:SS:mmm", "HH:MM:SS" };

constexpr int valueWidth = 70;
constexpr int captionX = 60;
constexpr int captionY = 8;
constexpr int captionWidth = 70;
constexpr int captionHeight = 20;

// An empty list says so in the box itself, not only in its popup.
void showListState (juce::ComboBox& choice)
{
    // Called again after each MIDI or audio fill, since the item count decides which placeholder
    // shows.
    choice.setTextWhenNothingSelected (choice.getNumItems() == 0 ? SettingsComponentReceiver::emptyListText
                                                                 : SettingsComponentReceiver::nothingSelectedText);
}
} // namespace

SettingsComponentReceiver::SettingsComponentReceiver()
{
    for (auto* choice : { &midiInputChoice, &audioChannelChoice, &clockModeChoice, &interfaceChoice })
    {
        choice->setLookAndFeel (&lookAndFeel);
        choice->setTextWhenNoChoicesAvailable (emptyListText);
        // Every box is empty at this point, so each shows emptyListText until it is filled.
        showListState (*choice);
        addChildComponent (*choice);
    }

    for (int i = 0; i < clockModeTexts.size(); ++i)
        clockModeChoice.addItem (clockModeTexts[i], i + 1);
    showListState (clockModeChoice);
    // Id 1 selects the first clock-mode text.
    clockModeChoice.setSelectedId (1, juce::dontSendNotification);
    clockModeChoice.setVisible (true);

    for (auto* value : { &preRollValue, &postRollValue })
    {
        // The value labels edit on a single or double click, and leaving the field keeps the typed
        // text.
        value->setEditable (true, true, false);
        value->setJustificationType (juce::Justification::centred);
        value->setColour (juce::Label::textColourId, valueColour);
        addAndMakeVisible (*value);
    }

    preRollCaption.setText ("Pre roll", juce::dontSendNotification);
    postRollCaption.setText ("Post roll", juce::dontSendNotification);
    for (auto* caption : { &preRollCaption, &postRollCaption })
    {
        caption->setColour (juce::Label::textColourId, captionColour);
        // Captions overlap their value labels by 10 px; ignoring the mouse lets clicks there reach
        // the value.
        caption->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*caption);
    }
}

SettingsComponentReceiver::~SettingsComponentReceiver()
{
    // The boxes are detached before the lookAndFeel member, which is declared after them and so
    // destroyed before them, goes away.
    for (auto* choice : { &midiInputChoice, &audioChannelChoice, &clockModeChoice, &interfaceChoice })
        choice->setLookAndFeel (nullptr);
}

void SettingsComponentReceiver::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
}

void SettingsComponentReceiver::resized()
{
    const auto w = getWidth();

    preRollValue.setBounds (0, 0, valueWidth, rowHeight);
    preRollCaption.setBounds (captionX, captionY, captionWidth, captionHeight);
    // The post-roll pair starts at half the width; at a width of 250 the value sits at x 125 and
    // the caption at x 185.
    postRollValue.setBounds (w / 2, 0, valueWidth, rowHeight);
    postRollCaption.setBounds (w / 2 + captionX, captionY, captionWidth, captionHeight);

    for (auto* choice : { &midiInputChoice, &audioChannelChoice, &interfaceChoice })
        choice->setBounds (0, inputRowY, w, rowHeight);

    clockModeChoice.setBounds (0, clockModeRowY, w, rowHeight);
}

void SettingsComponentReceiver::showInputRow (int inputMode)
{
    audioChannelChoice.setVisible (inputMode == 0);
    midiInputChoice.setVisible (inputMode == 1);
    interfaceChoice.setVisible (inputMode == 2);
}

void SettingsComponentReceiver::fillMidiInputs (const juce::StringArray& names)
{
    midiInputChoice.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        midiInputChoice.addItem (names[i], i + 1);
    showListState (midiInputChoice);
}

void SettingsComponentReceiver::fillAudioChannels (const juce::StringArray& names)
{
    audioChannelChoice.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        audioChannelChoice.addItem (names[i], i + 1);
    showListState (audioChannelChoice);
}

void SettingsComponentReceiver::fillInterfaces (const juce::StringArray& addresses)
{
    interfaceChoice.clear (juce::dontSendNotification);
    for (int i = 0; i < addresses.size(); ++i)
        interfaceChoice.addItem (addresses[i], i + 1);
    // The all-interfaces entry is always appended with id -1, so even an empty address list has
    // this one item.
    interfaceChoice.addItem (allInterfacesText, allInterfacesId);
}
