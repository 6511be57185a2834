#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/IosLookAndFeel.h"

// The receiver card's settings panel: pre- and post-roll at the top, the
// choice that belongs to the current input below them, the clock mode at the
// bottom. The receiver module fills the choices and listens to every control.
class SettingsComponentReceiver : public juce::Component
{
public:
    static constexpr int rowHeight = 35;
    static constexpr int inputRowY = 35;
    static constexpr int clockModeRowY = 70;
    static constexpr int panelHeight = 105;
    static constexpr int allInterfacesId = -1;

    inline static const juce::String nothingSelectedText { "Select input" };
    inline static const juce::String emptyListText { "No inputs available" };
    inline static const juce::String allInterfacesText { "All / Receive broadcast" };

    SettingsComponentReceiver();
    ~SettingsComponentReceiver() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the choice row of input mode 0 (audio), 1 (MIDI) or 2 (network);
    // any other mode hides all three.
    void showInputRow (int inputMode);

    // Rebuilds a choice from names (ids 1...n for MIDI inputs, channel
    // number + 1 for audio channels), selecting nothing.
    void fillMidiInputs (const juce::StringArray& names);
    void fillAudioChannels (const juce::StringArray& names);
    // The addresses (ids 1...n), then the entry for all interfaces.
    void fillInterfaces (const juce::StringArray& addresses);

    juce::ComboBox midiInputChoice;
    juce::ComboBox audioChannelChoice;
    juce::ComboBox clockModeChoice;
    juce::ComboBox interfaceChoice;
    juce::Label preRollValue;
    juce::Label preRollCaption;
    juce::Label postRollValue;
    juce::Label postRollCaption;

private:
    IosLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponentReceiver)
};
