#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "engines/ReceiverEngine.h"
#include "model/WorkspaceInput.h"

class RoutingTable;

// The receiver as an input of the workspace: its engine (which locks, chases
// and keeps the position) and the rule from the engine's outcomes to the
// outputs routed from it: a lock pushes them to its position, a start starts
// them, a stop releases them. The workspace ticks it every millisecond; a
// card, while there is one, shows what each tick decided. Message thread only.
class ReceiverInput : public WorkspaceInput,
                      private ReceiverOutputs
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // After every tick, and after a stop without after-roll.
        virtual void receiverTicked (const ReceiverEngine::Outcome&) = 0;
        // The lock, a start or a stop, before the outputs are told of it.
        virtual void receiverStateChanged() = 0;
    };

    struct Settings
    {
        juce::String name;
        int inputMode = ReceiverEngine::audioMode;
        // In tenths of a second; values the engine refuses leave its default.
        int preRoll = 10;
        int afterRoll = 10;
        // The device choices as the settings panel shows them.
        juce::String midiInput;
        juce::String audioChannel;
        juce::String networkInterface;
    };

    // Without `routings` the input tells nothing to anyone; without `devices`
    // the LTC decoder only decodes what is handed to it.
    ReceiverInput (TimeSource::Clock& clock, RoutingTable* routings, const Settings& settings,
                   LogHost* log = nullptr, juce::AudioDeviceManager* devices = nullptr);
    ~ReceiverInput() override;

    InputKind getKind() const noexcept override { return InputKind::receiver; }
    juce::String getModuleName() const override { return engine.getName(); }
    int getInputState() const override { return engine.getInputState(); }
    int getInputTimeMs() const override { return engine.getPositionMs(); }

    ReceiverEngine& getEngine() noexcept { return engine; }
    const ReceiverEngine& getEngine() const noexcept { return engine; }

    void setListener (Listener* l) noexcept { listener = l; }

    // One step of the lock and the position (every millisecond).
    void tickInput();
    // Stops at once, without after-roll: the input was switched off, or the
    // audio device that carried it is gone.
    void stopWithoutLock();

    void rename (const juce::String& newName) override;

    // Connects the decoder of `mode` (noMode: none); the MIDI input is held
    // only while it is the input, so its thread feeds no decoder nobody reads.
    void chooseInput (int mode);

    // The device choices a document stores: what the settings panel shows,
    // or, with no panel, what the document gave.
    const juce::String& getMidiInputText() const noexcept { return midiInputText; }
    const juce::String& getAudioChannelText() const noexcept { return audioChannelText; }
    const juce::String& getInterfaceText() const noexcept { return interfaceText; }
    void setMidiInput (int deviceIndex, const juce::String& text);
    // The same choice where the list of devices was rebuilt around it: nothing is attached again.
    void noteMidiInput (int deviceIndex, const juce::String& text)
    {
        midiInputIndex = deviceIndex;
        midiInputText = text;
    }
    void setAudioChannel (int channelIndex, const juce::String& text);
    // Listening again, when Art-Net is the input, so that the new interface takes effect.
    void setInterface (const juce::String& address);
    // The interface the panel shows before the operator chose one: nothing listens again.
    void noteInterface (const juce::String& address) { interfaceText = address; }

    // Applies the stored choices by name against what the machine offers now
    // (the MIDI inputs, the audio device's active input channels); a choice
    // the machine lacks leaves the engine as it is. Where no card is.
    void applyDeviceChoices();

private:
    // ReceiverOutputs
    void takeOver() override;
    void start() override;
    void release() override;
    void follow (const FollowPoint& point) override;

    RoutingTable* routings = nullptr;
    juce::AudioDeviceManager* devices = nullptr;
    ReceiverEngine engine;
    Listener* listener = nullptr;
    int midiInputIndex = -1;
    juce::String midiInputText, audioChannelText, interfaceText;

    JUCE_DECLARE_NON_COPYABLE (ReceiverInput)
};
