#pragma once

#include <functional>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/FixedClock.h"
#include "displays/IosLookAndFeel.h"
#include "displays/OrvDrawableButton.h"
#include "displays/OrvTextButton.h"
#include "modules/NamedModule.h"
#include "modules/Roller.h"
#include "modules/SettingsComponentReceiver.h"

class BaseComponent;
class RoutingsComponent;
class FullScreenWindow;

// The input module that takes timecode from outside: LTC on an audio input
// channel, MTC on a MIDI input or Art-Net on the network. Its 1 ms tick
// polls the input engine, runs its position on between frames and starts,
// relocates and releases the senders routed from it.
class ReceiverComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Timer,
                          public juce::Label::Listener,
                          public juce::ChangeListener,
                          public ReceiverModule
{
public:
    static constexpr int stoppedStatus = 0;
    static constexpr int runningStatus = 1;
    static constexpr int preRollStatus = 2;
    static constexpr int interruptedStatus = 3;

    // Settings as a document stores them; the pre- and post-roll in tenths
    // of a second. initialize() builds the rest.
    ReceiverComponent (BaseComponent* board, juce::AudioDeviceManager* devices, const juce::String& name,
                       int inputMode = Roller::audioMode, int preRoll = 10, int afterRoll = 10);
    ~ReceiverComponent() override;

    void initialize();

    juce::String getModuleName() const override { return name; }

    void paint (juce::Graphics&) override;
    void resized() override;

    void labelTextChanged (juce::Label*) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    void setStatus (int s);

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

public:
    // The module's state, in the order its engine and display use it; the
    // board, documents and tests read it.
    int tickCount = 0;
    bool midiListStale = false;
    juce::uint32 midiListChangeTime = 0;
    int preRoll = 10;
    int afterRoll = 10;
    SettingsComponentReceiver settings;
    std::unique_ptr<Roller> roller;
    int status = stoppedStatus;
    FixedClock clock;
    std::unique_ptr<FullScreenWindow> fullScreen;
    int clockMode = 0;
    int displayedCount = 0;
    int shownCount = 0;
    juce::String name;
    juce::Label nameLabel;
    int lockedFrameCount = 0;
    int lockedPositionMs = 0;
    juce::int64 lastAdvanceTime = 0;
    int shownMs = 0;
    juce::AudioDeviceManager* audioDevices = nullptr;
    int inputMode = Roller::audioMode;
    int audioChannelIndex = 0;
    OrvTextButton ltcButton { "SMPTE" };
    OrvTextButton mtcButton { "MIDI" };
    OrvTextButton artNetButton { "Art-Net" };
    juce::ImageButton fullScreenButton;
    OrvDrawableButton settingsButton { "settings", juce::DrawableButton::ImageFitted };
    int chaseCount = 0;
    juce::String interfaceText;
    juce::Label rateLabel;

private:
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
    void editRoll (juce::Label& value, int& setting, int& engineSetting);
    void takeLockedPosition();
    void stopRunning();
    void stopWithoutLock();
    void clearRateLabels();
    void advancePosition();

    // Calls fn with every routing from this receiver to a sender.
    RoutingsComponent* routingList() const;

    void takeoverSweep();
    void startSweep();
    void releaseSweep();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReceiverComponent)
};
