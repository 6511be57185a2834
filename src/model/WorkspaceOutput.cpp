/*
 * Builds an output's sender engine from its settings. A new output only has its engine put in
 * SMPTE mode. A document's output has its offset, MIDI output, Art-Net destination, checked mode,
 * display mode, rate and keep-running restored, and then its saved audio channel name matched
 * against the current device.
 */
#include "WorkspaceOutput.h"

#include "codecs/ltc/AudioDeviceNames.h"

WorkspaceOutput::WorkspaceOutput (TimeSource::Clock& clock, const Settings& settings, LogHost* log, OutputHost* host,
                                  juce::AudioDeviceManager* devicesToUse)
    : devices (devicesToUse)
    , engine (clock, settings.name, log, host, devicesToUse)
    , audioChannelText (settings.audioChannel)
{
    juce::Logger::writeToLog (settings.fromDocument ? "Creating Sender 01b" : "Creating Sender 01a");

    if (! settings.fromDocument)
    {
        engine.setOutputMode (SenderEngine::smpte, false);
        // A new output skips every saved setting below.
        return;
    }

    engine.setOffsetMs (settings.offsetMs);
    engine.chooseMidiOutput (settings.midiOutput);
    engine.setArtNetDestination (settings.artNetAddress);

    // A mode no version wrote turns every output off.
    engine.setOutputMode (juce::isPositiveAndNotGreaterThan (settings.outputMode, (int) SenderEngine::ext) ? settings.outputMode
                                                                                                           : (int) SenderEngine::none,
                          false);
    setDisplayMode (settings.displayMode);
    engine.setFrameRate (settings.frameRateIndex);
    engine.setKeepRunning (settings.keepRunning);
    // This runs last; with no open device the name stays stored and is not applied.
    applyAudioChannel();
}

void WorkspaceOutput::setAudioChannel (int channelIndex, const juce::String& text)
{
    audioChannelText = text;
    // A negative index stores only the name, and the engine keeps its current channel.
    if (channelIndex >= 0)
        engine.setAudioOutputChannel (channelIndex);
}

void WorkspaceOutput::applyAudioChannel()
{
    auto* device = devices != nullptr ? devices->getCurrentAudioDevice() : nullptr;
    if (device == nullptr)
        return;

    // A name's position in the active-channel list is the index handed to the engine: with "Out 1"
    // and "Out 2" listed, "Out 2" gives 1. With duplicate names, the first match wins.
    const auto names = AudioDeviceNames::activeChannelNames (*device, false);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == audioChannelText)
            return setAudioChannel ((int) i, audioChannelText);
}
