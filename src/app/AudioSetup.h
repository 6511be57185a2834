#pragma once

#include <memory>

#include <juce_audio_utils/juce_audio_utils.h>

#include "displays/IosLookAndFeel.h"

// The "Audio" page: the framework's own device selector (device type,
// device, rate, buffer, channels, MIDI in and out) on the program's one
// audio device manager, in the program's colours. Every setup the operator
// chooses is written to the audio configuration file at once, so the next
// start opens the same device even after a crash.
class AudioSetup : public juce::Component,
                   public juce::ChangeListener
{
public:
    static constexpr int itemHeight = 24;
    static constexpr int maximumChannels = 256;

    AudioSetup (juce::AudioDeviceManager& devices, const juce::File& configurationFile);
    ~AudioSetup() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The selector exists only while the page is on screen: its level meter
    // polls the device twenty times a second, which a hidden page must not cost.
    void setActive (bool active);
    juce::AudioDeviceSelectorComponent* getSelector() noexcept { return selector.get(); }
    // Shown above the selector while no audio device of any type exists.
    const juce::Label& getNoDeviceNote() const noexcept { return noDeviceNote; }

    // "<< None >>" for the MIDI output's "no output" item: the framework's
    // selector says "none", and its texts pass through the translation mapping.
    static void installTextMappings();

private:
    void writeConfiguration();
    void updateNoDeviceNote();

    juce::AudioDeviceManager& devices;
    juce::File configurationFile;
    std::unique_ptr<IosLookAndFeel> lookAndFeelOwner;
    IosLookAndFeel& lookAndFeel;
    juce::Label noDeviceNote;
    juce::Viewport viewport;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    juce::String lastWritten;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSetup)
};
