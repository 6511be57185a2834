#pragma once

#include <optional>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "cards/SettingsComponentSender.h"
#include "displays/DisplayRefresh.h"
#include "displays/FixedClock.h"
#include "displays/IosLookAndFeel.h"
#include "displays/OrvDrawableButton.h"
#include "displays/OrvTextButton.h"
#include "displays/VerticalBlankTimer.h"
#include "engines/NamedModule.h"
#include "model/WorkspaceOutput.h"

class BaseComponent;
class FullScreenWindow;
// The output module's card: shows its SenderEngine (which decides what is
// sent and when) and forwards clicks and edits to it. The workspace's
// routings feed the engine; the card only shows what it sends.
class SenderComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Label::Listener,
                        public juce::ChangeListener,
                        public SenderModule,
                        private SenderEngine::Listener
{
public:
    static constexpr int noInput = SenderEngine::noInput;
    static constexpr int maximumRoutings = 5;

    static constexpr int smpte = SenderEngine::smpte;
    static constexpr int midi = SenderEngine::midi;
    static constexpr int artNet = SenderEngine::artNet;
    static constexpr int none = SenderEngine::none;
    static constexpr int ext = SenderEngine::ext;

    // A view over `output`, which outlives the card.
    SenderComponent (BaseComponent* board, juce::AudioDeviceManager* devices, WorkspaceOutput& output);

    ~SenderComponent() override;

    juce::String getModuleName() const override { return engine.getModuleName(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    // The stopped display's slow check (MIDI outputs, pending log rows).
    void timerCallback();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    // The routing interface; the rules are the engine's.
    void syncToInput (int timeMs) { engine.syncToInput (timeMs); }
    void chooseActiveInput() { engine.chooseActiveInput(); }
    void activateRouting (int priority) { engine.startInput (priority); }
    void queueTriggerEvent (int value) { engine.queueTriggerEvent (value); }

    void setFrameRate (int index, bool fromDocument);

    // The one place an output mode is switched: by a mode button (byUser), or at
    // construction from the document. `none` turns every output off.
    void setOutputMode (int mode, bool byUser);
    void updateClockDisplay (bool force);
    void rename (const juce::String& newName);

    WorkspaceOutput& getOutput() noexcept { return output; }
    SenderEngine& getEngine() noexcept { return engine; }
    const SenderEngine& getEngine() const noexcept { return engine; }
    bool isRunning() const noexcept { return engine.isRunning(); }
    bool isHolding() const noexcept { return engine.isHolding(); }
    bool getKeepRunning() const noexcept { return engine.getKeepRunning(); }
    int getActivePriority() const noexcept { return engine.getActivePriority(); }
    juce::int64 getLastInputTime() const noexcept { return engine.getLastInputTime(); }
    int getOutputMode() const noexcept { return engine.getOutputMode(); }
    int getFrameRateIndex() const noexcept { return engine.getFrameRateIndex(); }
    int getOffsetMs() const noexcept { return engine.getOffsetMs(); }
    int getDisplayMode() const noexcept { return displayMode; }
    juce::String getMidiOutputName() const { return engine.getMidiOutputName(); }
    juce::String getArtNetDestination() const { return engine.getArtNetDestination(); }
    juce::String getAudioChannelName() const;
    SenderClock& getClock() noexcept { return engine.getClock(); }
    LtcSender& getLtcSender() noexcept { return engine.getLtcSender(); }
    MtcSender& getMtcSender() noexcept { return engine.getMtcSender(); }
    ArtTimecodeSender& getArtNetSender() noexcept { return engine.getArtNetSender(); }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreenWindow; }
    juce::String getClockText() const { return clockDisplay.getLabel().getText(); }
    juce::String getRateText() const { return rateLabel.getText(); }
    int getClockColourState() const noexcept { return shownClockState; }

    // An LTC output shows itself stopped while the audio device is lost.
    void showAudioDeviceLost (bool lost);

    BaseComponent* board = nullptr;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;

    int centreY = 0;

    OrvTextButton smpteButton { "SMPTE" }, midiButton { "MIDI" }, artNetButton { "Art-Net" }, extButton { "Ext" };
    OrvDrawableButton settingsButton { "settings", juce::DrawableButton::ImageFitted };
    OrvDrawableButton infinityButton { "infinity", juce::DrawableButton::ImageFitted };
    juce::ImageButton fullScreenButton;
    juce::ImageButton deleteButton;
    juce::Label nameLabel;
    SettingsComponentSender settingsPanel;

private:
    // SenderEngine::Listener
    void outputStarted() override;
    void outputStopped() override;
    void holdingChanged() override;
    void positionChanged() override;
    void rateChanged() override;

    void initialize();
    void setModeButtons (int mode);
    void refreshAudioOutputBox();
    void refreshMidiOutputBox();
    void rewriteOffsetFields();
    void showAddressAgain();
    void setClockColours (int state);

    IosLookAndFeel lookAndFeel;
    int displayMode = 0;

    WorkspaceOutput& output;
    SenderEngine& engine;

    // While the output runs its display refreshes on the window's vertical
    // blank (or the shared ticker outside a window); stopped, on a slow timer
    // that rides the same blank.
    void refresh (bool runningPeriod);
    DisplayRefresh displayRefresh { *this, [this]
                                    { refresh (true); } };
    VerticalBlankTimer stoppedRefresh { *this, [this]
                                        { timerCallback(); } };

    FixedClock clockDisplay;
    int shownClockState = 0;
    juce::Label rateLabel;
    std::unique_ptr<FullScreenWindow> fullScreenWindow;

    int lastShownCounter = std::numeric_limits<int>::min();
    std::optional<juce::int64> lastShownTime; // none until the first time is shown
    juce::uint32 lastRunningMidiListCheck = 0;
    int midiListMismatchChecks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SenderComponent)
};
