#pragma once

#include "engines/SenderEngine.h"

// An output as the workspace holds it: its engine, and what the document
// keeps of it beside the engine (the clock form its card shows, the audio
// channel by name). The workspace owns it; a card, when there is a window,
// is a view over it.
class WorkspaceOutput
{
public:
    struct Settings
    {
        juce::String name;
        int outputMode = SenderEngine::smpte;
        int frameRateIndex = 0;
        int offsetMs = 0;
        juce::String midiOutput;
        juce::String audioChannel;
        juce::String artNetAddress { "127.0.0.1" };
        int displayMode = 0;
        bool keepRunning = false;
        // A document's output starts in its saved mode; a new one opens its device as a click would.
        bool fromDocument = false;
    };

    // Any of the pointers may be null, as for the engine.
    WorkspaceOutput (TimeSource::Clock& clock, const Settings& settings, LogHost* log, OutputHost* host,
                     juce::AudioDeviceManager* devices);

    SenderEngine& getEngine() noexcept { return engine; }
    const SenderEngine& getEngine() const noexcept { return engine; }
    juce::String getName() const { return engine.getModuleName(); }

    int getDisplayMode() const noexcept { return displayMode; }
    void setDisplayMode (int mode) noexcept { displayMode = juce::jlimit (0, 3, mode); }

    // The LTC channel by name, as the settings panel shows it (or, with no
    // panel, as the document gave it).
    const juce::String& getAudioChannelText() const noexcept { return audioChannelText; }
    void setAudioChannel (int channelIndex, const juce::String& text);

    // Applies the stored channel name against the audio device's active
    // output channels; a name the device lacks leaves the engine as it is.
    void applyAudioChannel();

private:
    juce::AudioDeviceManager* devices = nullptr;
    SenderEngine engine;
    int displayMode = 0;
    juce::String audioChannelText;

    JUCE_DECLARE_NON_COPYABLE (WorkspaceOutput)
};
