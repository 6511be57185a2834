#pragma once

#include <functional>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "cards/SettingsComponentReceiver.h"
#include "displays/FixedClock.h"
#include "displays/IosLookAndFeel.h"
#include "displays/OrvDrawableButton.h"
#include "displays/OrvTextButton.h"
#include "engines/NamedModule.h"
#include "model/ReceiverInput.h"

class BaseComponent;
class FullScreenWindow;

// The card of the input that takes timecode from outside: LTC on an audio
// input channel, MTC on a MIDI input or Art-Net on the network. It is a view
// over its ReceiverInput (which the workspace owns and ticks): it shows what
// each tick decided and forwards the operator's choices to it.
class ReceiverComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Label::Listener,
                          public juce::ChangeListener,
                          private ReceiverInput::Listener
{
public:
    static constexpr int stoppedStatus = ReceiverStatus::stopped;
    static constexpr int runningStatus = ReceiverStatus::running;
    static constexpr int preRollStatus = ReceiverStatus::preRoll;
    static constexpr int interruptedStatus = ReceiverStatus::interrupted;

    // A view over `input`, which outlives the card. initialize() builds the
    // rest and shows the input's device choices.
    ReceiverComponent (BaseComponent* board, juce::AudioDeviceManager* devices, ReceiverInput& input);
    ~ReceiverComponent() override;

    void initialize();

    ReceiverInput& getInput() noexcept { return input; }
    juce::String getModuleName() const { return engine.getName(); }
    int getInputState() const { return engine.getInputState(); }
    int getInputTimeMs() const { return engine.getPositionMs(); }
    int currentTimeMs() const { return engine.getPositionMs(); }

    const ReceiverEngine& getEngine() const noexcept { return engine; }
    int getStatus() const noexcept { return engine.getStatus(); }
    int getInputMode() const noexcept { return engine.getInputMode(); }
    int getPreRoll() const noexcept { return engine.getPreRoll(); }
    int getAfterRoll() const noexcept { return engine.getAfterRoll(); }

    // The decoders of the three inputs.
    LtcReceiver& getLtcReceiver() noexcept { return engine.getLtcReceiver(); }
    MtcReceiver& getMtcReceiver() noexcept { return engine.getMtcReceiver(); }
    ArtTimecodeReceiver& getArtNetReceiver() noexcept { return engine.getArtNetReceiver(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    // An LTC input stops at once when the audio device is lost: the signal is
    // certainly gone, not a dropout for the after-roll to ride out. It locks
    // again through its pre-roll when the device is back.
    void showAudioDeviceLost (bool lost);

    // Writes the position to the clock and the full-screen view when it has
    // moved far enough to change the text.
    void refreshDisplay();

    // Selects the entry whose text equals `text`; false (and no change) when none does.
    bool selectMidiInput (const juce::String& text);
    bool selectAudioChannel (const juce::String& text);
    bool selectInterface (const juce::String& text);

    // What a document saves.
    juce::String getMidiInputText() const { return settings.midiInputChoice.getText(); }
    juce::String getAudioChannelText() const { return settings.audioChannelChoice.getText(); }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreen; }

    // The MIDI input list the module compares its choice with; replaceable
    // so that the list can be driven where no MIDI system exists.
    std::function<juce::Array<juce::MidiDeviceInfo>()> listMidiInputs = []
    { return juce::MidiInput::getAvailableDevices(); };

private:
    BaseComponent* board = nullptr;
    // Declared before the buttons that draw with it, so that it outlives them.
    IosLookAndFeel lookAndFeel;

    ReceiverInput& input;
    ReceiverEngine& engine;

public:
    // What the card shows and the settings it offers; the board, documents
    // and tests read them.
    int tickCount = 0;
    bool midiListStale = false;
    juce::uint32 midiListChangeTime = 0;
    SettingsComponentReceiver settings;
    FixedClock clock;
    std::unique_ptr<FullScreenWindow> fullScreen;
    int clockMode = 0;
    int shownCount = 0;
    juce::Label nameLabel;
    int shownMs = 0;
    int shownStatus = -1;
    juce::AudioDeviceManager* audioDevices = nullptr;
    int audioChannelIndex = 0;
    OrvTextButton ltcButton { "SMPTE" };
    OrvTextButton mtcButton { "MIDI" };
    OrvTextButton artNetButton { "Art-Net" };
    juce::ImageButton fullScreenButton;
    OrvDrawableButton settingsButton { "settings", juce::DrawableButton::ImageFitted };
    juce::String interfaceText;
    juce::Label rateLabel;

private:
    // ReceiverInput::Listener
    void receiverTicked (const ReceiverEngine::Outcome&) override;
    void receiverStateChanged() override { showEngineState(); }

    void show (const ReceiverEngine::Outcome& outcome);
    void showEngineState();
    void showStatus (int s);

    void buildControls();
    void checkMidiInputs();
    void rebuildMidiChoice (const juce::Array<juce::MidiDeviceInfo>& devices);
    void fillAudioChannels();
    void fillInterfaces();
    OrvTextButton* toggleOf (int mode) noexcept;
    void chooseInput (int mode);
    void switchInputOff();
    void showSettings (bool shouldShow);
    void showRollValues();
    // Seconds as typed; a value the engine refuses leaves the previous one shown.
    void editRoll (juce::Label& value, bool (ReceiverEngine::*apply) (int) noexcept);
    void showRateLabels (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReceiverComponent)
};
