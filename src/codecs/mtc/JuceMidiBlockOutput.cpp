/*
 * Adapts an opened juce::MidiOutput to the MidiBlockOutput interface by forwarding each call
 * unchanged, and lists and opens the system's MIDI outputs through the nested Devices class.
 */
#include "JuceMidiBlockOutput.h"

JuceMidiBlockOutput::JuceMidiBlockOutput (std::unique_ptr<juce::MidiOutput> outputToUse)
    : output (std::move (outputToUse))
{
    // The wrapper needs an opened output, because every method dereferences it without a check.
    jassert (output != nullptr);
}

void JuceMidiBlockOutput::startBackgroundThread()
{
    output->startBackgroundThread();
}

void JuceMidiBlockOutput::stopBackgroundThread()
{
    output->stopBackgroundThread();
}

bool JuceMidiBlockOutput::isBackgroundThreadRunning() const
{
    return output->isBackgroundThreadRunning();
}

void JuceMidiBlockOutput::sendBlockOfMessages (const juce::MidiBuffer& block,
                                               double millisecondCounterToStartAt,
                                               double samplesPerSecondForBuffer)
{
    output->sendBlockOfMessages (block, millisecondCounterToStartAt, samplesPerSecondForBuffer);
}

juce::Array<juce::MidiDeviceInfo> JuceMidiBlockOutput::Devices::getAvailableDevices() const
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiBlockOutput> JuceMidiBlockOutput::Devices::openDevice (const juce::String& identifier) const
{
    // A device that cannot be opened gives null, as the interface promises, rather than a wrapper
    // around nothing.
    if (auto opened = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceMidiBlockOutput> (std::move (opened));

    return nullptr;
}
