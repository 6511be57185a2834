#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/IosLookAndFeel.h"

// The settings panel of a sender card: rate, the current mode's destination,
// the offset and the display form.
class SettingsComponentSender : public juce::Component
{
public:
    SettingsComponentSender();
    ~SettingsComponentSender() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows only the destination row of output mode 0 SMPTE, 1 MIDI, 2 Art-Net or 4 Ext.
    void showRowFor (int outputMode);

    IosLookAndFeel lookAndFeel;
    juce::ComboBox frameRateBox;
    juce::Label addressLabel;
    juce::ComboBox midiOutputBox;
    juce::ComboBox audioOutputBox;
    juce::ComboBox triggerModeBox;
    juce::Label offsetCaption;
    juce::Label offsetHours, offsetMinutes, offsetSeconds, offsetSubSecond;
    juce::Label offsetSeparators;
    juce::ComboBox displayModeBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponentSender)
};
