#pragma once

#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

// A MIDI output as the MTC sender uses it: one timed block per cycle, sent by
// the output's own background thread. The product opens JUCE MIDI outputs
// (JuceMidiBlockOutput); tests receive the timed blocks themselves, because
// there are no MIDI devices to open on a build machine.
class MidiBlockOutput
{
public:
    virtual ~MidiBlockOutput() = default;

    virtual void startBackgroundThread() = 0;

    // Waits for the background thread to end (JUCE gives it up to 5000 ms).
    virtual void stopBackgroundThread() = 0;

    virtual bool isBackgroundThreadRunning() const = 0;

    // Message at sample position p is due at millisecondCounterToStartAt
    // + p * 1000 / samplesPerSecondForBuffer, on the millisecond counter.
    virtual void sendBlockOfMessages (const juce::MidiBuffer& block,
                                      double millisecondCounterToStartAt,
                                      double samplesPerSecondForBuffer) = 0;

    // The outputs on offer and how one is opened.
    class Devices
    {
    public:
        virtual ~Devices() = default;
        virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const = 0;

        // Null when the device cannot be opened.
        virtual std::unique_ptr<MidiBlockOutput> openDevice (const juce::String& identifier) const = 0;
    };
};
