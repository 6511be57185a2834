#pragma once

#include <optional>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "codecs/CodecOwner.h"
#include "codecs/ltc/LtcSender.h"
#include "codecs/mtc/MtcSender.h"
#include "displays/DisplayRefresh.h"
#include "displays/FixedClock.h"
#include "displays/IosLookAndFeel.h"
#include "displays/OrvDrawableButton.h"
#include "displays/OrvTextButton.h"
#include "displays/VerticalBlankTimer.h"
#include "modules/NamedModule.h"
#include "modules/SenderClock.h"
#include "modules/SettingsComponentSender.h"

class BaseComponent;
class FullScreenWindow;
class Routing;

// The output module: follows the live input of its highest-priority routing,
// adds its offset and re-sends the time on its own frame grid.
class SenderComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Label::Listener,
                        public juce::ChangeListener,
                        public juce::Thread,
                        public SenderModule,
                        public CodecOwner
{
public:
    static constexpr int noInput = 10;
    static constexpr int maximumRoutings = 5;

    enum OutputMode
    {
        smpte = 0,
        midi = 1,
        artNet = 2,
        none = 3,
        ext = 4
    };

    // A new sender from the add bar.
    SenderComponent (BaseComponent* board, juce::AudioDeviceManager* devices, const juce::String& name);

    // A sender restored from a workspace document.
    SenderComponent (BaseComponent* board, juce::AudioDeviceManager* devices, const juce::String& name,
                     int outputMode, int frameRateIndex, int offsetMs, const juce::String& midiOutputName,
                     const juce::String& audioChannelName, const juce::String& artNetAddress,
                     int displayMode, bool keepRunning);

    ~SenderComponent() override;

    juce::String getModuleName() const override { return name; }
    LogHost* getLogHost() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void run() override;
    void labelTextChanged (juce::Label*) override;
    // The stopped display's slow check (MIDI outputs, pending log rows).
    void timerCallback();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    // The routing interface.
    void syncToInput (int timeMs);
    void chooseActiveInput();
    void activateRouting (int priority);
    void queueTriggerEvent (int value);

    void setFrameRate (int index, bool fromDocument);

    // The one place an output mode is switched: by a mode button (byUser), or at
    // construction from the document. `none` turns every output off.
    void setOutputMode (int mode, bool byUser);
    void updateClockDisplay (bool force);
    void rename (const juce::String& newName);

    bool isRunning() const noexcept { return outputState == 2; }
    bool isHolding() const noexcept { return holding; }
    bool getKeepRunning() const noexcept { return keepRunning; }
    juce::int64 getLastInputTime() const noexcept { return lastInputTime; }
    int getOutputMode() const noexcept { return outputMode.load(); }
    int getFrameRateIndex() const noexcept { return frameRateIndex; }
    int getOffsetMs() const noexcept { return offset; }
    int getDisplayMode() const noexcept { return displayMode; }
    juce::String getMidiOutputName() const { return midiOutputName; }
    juce::String getArtNetDestination() const { return artNetDestination; }
    juce::String getAudioChannelName() const;
    SenderClock& getClock() noexcept { return clock; }
    LtcSender& getLtcSender() noexcept { return ltcSender; }
    MtcSender& getMtcSender() noexcept { return mtcSender; }
    ArtTimecodeSender& getArtNetSender() noexcept { return artNetSender; }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreenWindow; }
    juce::String getClockText() const { return clockDisplay.getLabel().getText(); }
    int getClockColourState() const noexcept { return shownClockState; }

    // An LTC output shows itself stopped while the audio device is lost.
    void showAudioDeviceLost (bool lost);

    // Offset entries: the milliseconds an accepted field stands for, nothing when refused.
    enum class OffsetField
    {
        hours,
        minutes,
        seconds,
        subSecond
    };
    static std::optional<int> offsetFieldMs (OffsetField field, const juce::String& text, int displayMode, int nominalFps);

    // Only plain IPv4 text is taken: a leading zero could be read as octal by
    // other tools, and a host name would mean a lookup on the sender thread.
    static bool isValidArtNetAddress (const juce::String& text);

    BaseComponent* board = nullptr;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    juce::String name;

    // Index = priority; not owned.
    juce::Array<Routing*> routingStack;
    int activePriority = noInput;
    int centreY = 0;

    OrvTextButton smpteButton { "SMPTE" }, midiButton { "MIDI" }, artNetButton { "Art-Net" }, extButton { "Ext" };
    OrvDrawableButton settingsButton { "settings", juce::DrawableButton::ImageFitted };
    OrvDrawableButton infinityButton { "infinity", juce::DrawableButton::ImageFitted };
    juce::ImageButton fullScreenButton;
    juce::ImageButton deleteButton;
    juce::Label nameLabel;
    SettingsComponentSender settingsPanel;

private:
    void initialize();
    void setModeButtons (int mode);
    void stopOutput();
    void refreshAudioOutputBox();
    void refreshMidiOutputBox();
    void rewriteOffsetFields();
    void showAddressAgain();
    void setClockColours (int state);
    juce::int64 currentTarget() const noexcept;

    IosLookAndFeel lookAndFeel;
    std::atomic<int> outputMode { smpte };
    int frameRateIndex = 0;
    int offset = 0;
    int offsetHours = 0, offsetMinutes = 0, offsetSeconds = 0, offsetSubSecondMs = 0;
    int displayMode = 0;
    bool keepRunning = false;
    bool holding = false;
    std::atomic<int> outputState { 1 };
    juce::int64 lastInputTime = 0;
    SenderClock clock;
    std::atomic<bool> threadRunFlag { false };
    bool midiPhase = false;

    LtcSender ltcSender;
    MtcSender mtcSender;
    ArtTimecodeSender artNetSender;
    bool ltcRegistered = false;

    int audioOutputChannel = 0;
    juce::String midiOutputName;
    juce::String artNetDestination { "127.0.0.1" };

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

    // The sender thread names its trigger events; renaming swaps the name under this lock.
    juce::SpinLock nameLock;
    juce::String threadName;

    int lastShownCounter = std::numeric_limits<int>::min();
    std::optional<juce::int64> lastShownTime; // none until the first time is shown
    juce::uint32 lastRunningMidiListCheck = 0;
    int midiListMismatchChecks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SenderComponent)
};
