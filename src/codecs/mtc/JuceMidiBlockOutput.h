#pragma once

#include "MidiBlockOutput.h"

// A JUCE MIDI output behind the MTC sender's output interface.
class JuceMidiBlockOutput final : public MidiBlockOutput
{
public:
    explicit JuceMidiBlockOutput (std::unique_ptr<juce::MidiOutput> outputToUse);

    void startBackgroundThread() override;
    void stopBackgroundThread() override;
    bool isBackgroundThreadRunning() const override;
    void sendBlockOfMessages (const juce::MidiBuffer& block,
                              double millisecondCounterToStartAt,
                              double samplesPerSecondForBuffer) override;

    // The system's MIDI outputs, as juce::MidiOutput lists and opens them.
    class Devices final : public MidiBlockOutput::Devices
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const override;
        std::unique_ptr<MidiBlockOutput> openDevice (const juce::String& identifier) const override;
    };

private:
    std::unique_ptr<juce::MidiOutput> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiBlockOutput)
};
