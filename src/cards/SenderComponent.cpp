/*
 * Builds the output module's card around the SenderEngine taken from the WorkspaceOutput: mode
 * buttons, a settings panel, a clock display, a rate label, and a full-screen window that mirrors
 * the clock, rate and name. Clicks and edits go to the engine, and display-mode and audio-channel
 * choices also go to the output. The engine reports back through its listener callbacks, which
 * redraw the card. Two refresh paths take turns: a slow timer while stopped and a display refresh
 * while running. Both call refresh, which also re-checks the MIDI outputs and flushes the engine's
 * log. initialize must create the full-screen window before rateChanged, updateClockDisplay or
 * setClockColours touch it.
 */
#include "SenderComponent.h"

#include "cards/BaseComponent.h"
#include "cards/BoardHost.h"
#include "cards/LeftComponent.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "displays/Icons.h"
#include "model/ClockFace.h"

namespace
{
const juce::Colour cardColour { 0xff282828 };
const juce::Colour cardFaceColour { 0xff303030 };
const juce::Colour modeOffColour { 0xff464646 };
const juce::Colour modeTextColour { 0xff282828 };
const juce::Colour fullScreenBackground { 0xff282828 };
const juce::Colour holdingColour { 0xffffa500 };
const juce::Colour rateColour { 0xff969696 };

constexpr int stoppedDisplayPeriodMs = 1000;
// While running, the MIDI outputs are looked at every 251st tick of a 16 ms display period.
constexpr juce::uint32 runningMidiListPeriodMs = 251 * 16;
constexpr int lastMillisecondOfDay = 86'399'999;

} // namespace

//==============================================================================
SenderComponent::SenderComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, WorkspaceOutput& outputToShow)
    : board (boardToUse)
    , audioDeviceManager (devices)
    , output (outputToShow)
    , engine (outputToShow.getEngine())
{
    // Read before initialize because rewriteOffsetFields inside it formats the sub-second field by
    // displayMode.
    displayMode = output.getDisplayMode();
    // Filling the channel list shows the engine's channel; the output's own is selected after.
    const auto wantedChannel = output.getAudioChannelText();
    initialize();

    // Combo box ids are the zero-based index plus one, since id 0 means nothing is selected.
    settingsPanel.frameRateBox.setSelectedId (engine.getFrameRateIndex() + 1, juce::dontSendNotification);
    settingsPanel.displayModeBox.setSelectedId (displayMode + 1, juce::dontSendNotification);
    // The engine may have its rate from the document before this view listens.
    rateChanged();
    infinityButton.setToggleState (engine.getKeepRunning(), juce::dontSendNotification);

    // The output's channel as its name gave it; one the device lacks leaves
    // the channel the engine has, and what shows is what is saved.
    auto& box = settingsPanel.audioOutputBox;
    // The loop does not stop at a match, so if two channels share the wanted name, the last one is
    // the one selected.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == wantedChannel)
        {
            box.setSelectedItemIndex (i, juce::dontSendNotification);
            // Ids count active channels from 1, so id - 1 is the engine's active-channel index.
            engine.setAudioOutputChannel (box.getItemId (i) - 1);
        }
    // Whatever the box now shows is written back as the output's channel name, even when nothing
    // matched.
    output.setAudioChannel (-1, box.getText());

    rewriteOffsetFields();
    // force skips the unchanged-value checks, so the card shows the current time at once.
    updateClockDisplay (true);
}

void SenderComponent::initialize()
{
    const auto name = engine.getModuleName();

    const auto highlight = juce::Colours::lightgreen;
    for (auto* b : { &smpteButton, &midiButton, &artNetButton, &extButton })
    {
        b->setColour (juce::TextButton::buttonColourId, modeOffColour);
        b->setColour (juce::TextButton::buttonOnColourId, highlight);
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.7f));
        b->setColour (juce::TextButton::textColourOnId, modeTextColour);
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    // The connected edges make SMPTE, MIDI, Art-Net, Ext and the settings button draw as one
    // joined bar, with SMPTE at the left end and settings at the right end.
    smpteButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    midiButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    artNetButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    extButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    for (auto [button, kind] : { std::pair { &settingsButton, Icons::Kind::settings }, { &infinityButton, Icons::Kind::infinity } })
    {
        auto normal = Icons::drawable (kind, juce::Colours::white.withAlpha (0.7f));
        auto on = Icons::drawable (kind, modeTextColour);
        // The fifth image is the toggled-on image, so the dark icon shows on the highlight colour.
        // JUCE's setImages keeps its own copies, so normal and on can be dropped at the end of
        // each pass.
        button->setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
        // These two toggle themselves on click, unlike the mode buttons, whose state is set only
        // by setModeButtons.
        button->setClickingTogglesState (true);
        button->setColour (juce::DrawableButton::backgroundColourId, modeOffColour);
        button->setColour (juce::DrawableButton::backgroundOnColourId, highlight);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    settingsButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    Icons::setUp (fullScreenButton, Icons::Kind::fullScreen);
    Icons::setUp (deleteButton, Icons::Kind::cross);
    fullScreenButton.addListener (this);
    addAndMakeVisible (fullScreenButton);
    addAndMakeVisible (deleteButton);

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    // Editing starts on double click only, and leaving the field keeps the typed text.
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (clockDisplay);
    clockDisplay.setBackgroundColour (cardFaceColour);
    rateLabel.setJustificationType (juce::Justification::centred);
    rateLabel.setColour (juce::Label::textColourId, rateColour);
    addAndMakeVisible (rateLabel);

    addChildComponent (settingsPanel);
    settingsPanel.frameRateBox.onChange = [this]
    { setFrameRate (settingsPanel.frameRateBox.getSelectedId() - 1, false); };
    settingsPanel.displayModeBox.onChange = [this]
    {
        displayMode = settingsPanel.displayModeBox.getSelectedId() - 1;
        output.setDisplayMode (displayMode);
        // The sub-second offset field's units depend on the display mode, so it is rewritten, and
        // the clock is forced to redraw in the new format.
        rewriteOffsetFields();
        updateClockDisplay (true);
    };
    settingsPanel.audioOutputBox.onChange = [this]
    { output.setAudioChannel (settingsPanel.audioOutputBox.getSelectedId() - 1, settingsPanel.audioOutputBox.getText()); };
    settingsPanel.midiOutputBox.onChange = [this]
    { engine.chooseMidiOutput (settingsPanel.midiOutputBox.getText()); };
    settingsPanel.addressLabel.setText (engine.getArtNetDestination(), juce::dontSendNotification);
    settingsPanel.addressLabel.addListener (this);
    for (auto* field : { &settingsPanel.offsetHours, &settingsPanel.offsetMinutes, &settingsPanel.offsetSeconds, &settingsPanel.offsetSubSecond })
        field->addListener (this);

    fullScreenWindow = std::make_unique<FullScreenWindow> (name, fullScreenBackground);
    fullScreenWindow->getFullScreen().getNameLabel().setText (name, juce::dontSendNotification);
    // The colour mode is taken from the board's owner only when both exist; otherwise the window
    // keeps its own default.
    if (board != nullptr && board->owner != nullptr)
        fullScreenWindow->getFullScreen().setColourMode (board->owner->getFullScreenColorMode());

    // Device changes reach changeListenerCallback, which rebuilds the channel list.
    if (audioDeviceManager != nullptr)
        audioDeviceManager->addChangeListener (this);

    juce::Logger::writeToLog ("Sender 01");
    refreshAudioOutputBox();
    refreshMidiOutputBox();
    // Registered only after the full-screen window exists, because the listener callbacks write to
    // it.
    engine.setListener (this);
    setModeButtons (engine.getOutputMode());
    settingsPanel.showRowFor (engine.getOutputMode());
    juce::Logger::writeToLog ("Sender 02");

    rewriteOffsetFields();
    // The card starts in the stopped colours with the slow timer; outputStarted switches to the
    // running colours and the display refresh.
    setClockColours (0);
    setSize (400, 275);
    stoppedRefresh.startTimer (stoppedDisplayPeriodMs);
}

SenderComponent::~SenderComponent()
{
    // The engine listener is cleared first, so engine callbacks cannot reach a card that is being
    // torn down.
    engine.setListener (nullptr);
    stoppedRefresh.stopTimer();
    displayRefresh.stop();

    if (audioDeviceManager != nullptr)
        audioDeviceManager->removeChangeListener (this);
}

//==============================================================================
void SenderComponent::setModeButtons (int mode)
{
    // At most one button is lit; for none, all four are off.
    smpteButton.setToggleState (mode == smpte, juce::dontSendNotification);
    midiButton.setToggleState (mode == midi, juce::dontSendNotification);
    artNetButton.setToggleState (mode == artNet, juce::dontSendNotification);
    extButton.setToggleState (mode == ext, juce::dontSendNotification);
}

void SenderComponent::setOutputMode (int mode, bool byUser)
{
    engine.setOutputMode (mode, byUser, settingsPanel.midiOutputBox.getText());
    // The buttons and the panel row follow the requested mode, not a value read back from the
    // engine.
    setModeButtons (mode);
    settingsPanel.showRowFor (mode);
}

void SenderComponent::buttonClicked (juce::Button* button)
{
    for (auto [b, mode] : { std::pair { &smpteButton, (int) smpte }, { &midiButton, (int) midi }, { &artNetButton, (int) artNet }, { &extButton, (int) ext } })
    {
        if (button != b)
            continue;

        // The mode buttons never toggle themselves: a click on the lit one turns it off.
        setOutputMode (engine.getOutputMode() == mode ? (int) none : mode, true);
        return;
    }

    if (button == &settingsButton)
    {
        // clickingTogglesState has already flipped the state by the time listeners run, so this is
        // the new state.
        const bool open = settingsButton.getToggleState();
        settingsPanel.setVisible (open);
        clockDisplay.setVisible (! open);
        rateLabel.setVisible (! open);
        // The mode bar joins the panel below it while the panel is open.
        const int bottom = open ? juce::Button::ConnectedOnBottom : 0;
        smpteButton.setConnectedEdges (juce::Button::ConnectedOnRight | bottom);
        settingsButton.setConnectedEdges (juce::Button::ConnectedOnLeft | bottom);
        return;
    }

    if (button == &infinityButton)
    {
        engine.setKeepRunning (infinityButton.getToggleState());
        return;
    }

    if (button == &fullScreenButton)
    {
        // One window is reused; it is only shown and brought to the front.
        fullScreenWindow->setVisible (true);
        fullScreenWindow->toFront (true);
    }
}

//==============================================================================
void SenderComponent::outputStarted()
{
    stoppedRefresh.stopTimer();
    // Resetting the check time to now puts the first running MIDI check one full period after the
    // start.
    lastRunningMidiListCheck = TimeSource::millisecondCounter();
    displayRefresh.start();
    setClockColours (1);
}

void SenderComponent::outputStopped()
{
    setClockColours (0);
    displayRefresh.stop();
    stoppedRefresh.startTimer (stoppedDisplayPeriodMs);
}

void SenderComponent::holdingChanged()
{
    // Only the off-state background changes, so the holding colour shows only while the infinity
    // button is not toggled on.
    infinityButton.setColour (juce::DrawableButton::backgroundColourId, engine.isHolding() ? holdingColour : modeOffColour);
}

void SenderComponent::positionChanged()
{
    updateClockDisplay (false);
}

void SenderComponent::rateChanged()
{
    const auto label = juce::String (formatRateLabel (engine.getClock().getRate()).c_str());
    rateLabel.setText (label, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getRateLabel().setText (label, juce::dontSendNotification);
}

//==============================================================================
void SenderComponent::setFrameRate (int index, bool fromDocument)
{
    engine.setFrameRate (index);

    if (fromDocument)
    {
        // A document value is read back from the engine rather than taken from index, and the
        // display-mode box is re-shown with it.
        settingsPanel.frameRateBox.setSelectedId (engine.getFrameRateIndex() + 1, juce::dontSendNotification);
        settingsPanel.displayModeBox.setSelectedId (displayMode + 1, juce::dontSendNotification);
    }
}

void SenderComponent::updateClockDisplay (bool force)
{
    juce::String text;
    const auto target = engine.currentTarget();
    const auto& clock = engine.getClock();

    // Mode 0 shows the frame counter; the other modes format the target time in milliseconds.
    if (displayMode == 0)
    {
        const auto n = clock.frameCounter.load();
        // Redraws only when the counter has moved, unless forced.
        if (! force && n == lastShownCounter)
            return;
        lastShownCounter = n;

        const auto rate = clock.getRate();
        // Drop-frame rates always count with 30 fps; other rates use the real rate rounded, so
        // 23.976 gives 24 and 29.97 gives 30.
        const auto fps = rate.dropFrame ? 30 : (int) std::lround (clock.getRealRate());
        // The last argument is true once the target is past the last millisecond of the day, that
        // is, at 86,400,000 or later.
        text = ClockFace::senderFrameText (n, fps, target > lastMillisecondOfDay);
    }
    else
    {
        // Small moves are skipped. If 1000 was shown, a target of 1020 returns here and a target
        // of 1026 is drawn.
        if (! force && lastShownTime.has_value() && std::abs (target - *lastShownTime) <= 25)
            return;
        lastShownTime = target;

        // Targets outside one day show as 0; for example, both 86,400,000 and -5 show as 0.
        const auto t = (target >= 86'400'000 || target < 0) ? 0 : (int) target;
        text = formatClock (t, (ClockMode) displayMode, clock.getRate()).c_str();
    }

    clockDisplay.getLabel().setText (text, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getClock().getLabel().setText (text, juce::dontSendNotification);
}

void SenderComponent::showAudioDeviceLost (bool lost)
{
    // Only SMPTE output reacts to device loss. It shows the running colour only while running and
    // not lost.
    if (engine.getOutputMode() == smpte)
        setClockColours (! lost && isRunning() ? 1 : 0);
}

void SenderComponent::setClockColours (int state)
{
    // Kept so that getClockColourState can report what is shown.
    shownClockState = state;
    auto& fullScreen = fullScreenWindow->getFullScreen();
    fullScreen.setColourState (state);
    clockDisplay.getLabel().setColour (juce::Label::textColourId, state == 1 ? juce::Colours::lightgreen : juce::Colours::lightblue);
}

//==============================================================================
void SenderComponent::rewriteOffsetFields()
{
    auto& p = settingsPanel;
    const auto parts = engine.getOffsetParts();
    p.offsetHours.setText (juce::String::formatted ("%02d", parts.hours), juce::dontSendNotification);
    p.offsetMinutes.setText (juce::String::formatted ("%02d", parts.minutes), juce::dontSendNotification);
    p.offsetSeconds.setText (juce::String::formatted ("%02d", parts.seconds), juce::dontSendNotification);

    const auto fps = engine.getClock().getRate().fps;
    juce::String sub;
    // Units follow the display mode. In mode 0 at 25 fps, 480 ms gives 12 frames ("12"); in mode
    // 1, 456 ms gives 46 hundredths; otherwise milliseconds are shown with three digits, so 7
    // becomes "007".
    if (displayMode == 0)
        sub = juce::String::formatted ("%02d", (int) std::lround (fps * parts.subSecondMs / 1000.0));
    else if (displayMode == 1)
        sub = juce::String::formatted ("%02d", (int) std::lround (parts.subSecondMs / 10.0));
    else
        sub = juce::String::formatted ("%03d", parts.subSecondMs);
    p.offsetSubSecond.setText (sub, juce::dontSendNotification);
}

void SenderComponent::showAddressAgain()
{
    // The engine's stored destination replaces whatever was typed.
    settingsPanel.addressLabel.setText (engine.getArtNetDestination(), juce::dontSendNotification);
}

void SenderComponent::labelTextChanged (juce::Label* label)
{
    auto& p = settingsPanel;

    if (label == &nameLabel)
    {
        rename (nameLabel.getText());
        return;
    }

    if (label == &p.addressLabel)
    {
        engine.setArtNetDestination (p.addressLabel.getText());
        showAddressAgain();
        return;
    }

    const std::pair<juce::Label*, OffsetField> fields[] = {
        { &p.offsetHours, OffsetField::hours },
        { &p.offsetMinutes, OffsetField::minutes },
        { &p.offsetSeconds, OffsetField::seconds },
        { &p.offsetSubSecond, OffsetField::subSecond },
    };

    for (auto [field, kind] : fields)
    {
        if (label != field)
            continue;

        // The engine reads the text in the current display mode's units. The fields are then
        // rewritten from the engine's parts, so they show what was kept.
        engine.enterOffsetField (kind, field->getText(), displayMode);
        rewriteOffsetFields();
        return;
    }
}

void SenderComponent::rename (const juce::String& newName)
{
    // The engine is renamed first; then the card label, the window title and the full-screen name
    // label follow.
    engine.rename (newName);
    nameLabel.setText (newName, juce::dontSendNotification);
    fullScreenWindow->setName (newName);
    fullScreenWindow->getFullScreen().getNameLabel().setText (newName, juce::dontSendNotification);
}

//==============================================================================
juce::String SenderComponent::getAudioChannelName() const
{
    return settingsPanel.audioOutputBox.getText();
}

void SenderComponent::refreshAudioOutputBox()
{
    auto& box = settingsPanel.audioOutputBox;
    // Cleared without notification, so onChange does not write to the output during the rebuild.
    box.clear (juce::dontSendNotification);

    if (audioDeviceManager != nullptr)
        if (auto* device = audioDeviceManager->getCurrentAudioDevice())
        {
            // Item ids count the active channels only: the LTC encoder's
            // channel is an index among the device's active outputs.
            const auto names = device->getOutputChannelNames();
            const auto active = device->getActiveOutputChannels();
            // For example, with outputs A, B and C of which only A and C are active, A gets id 1
            // and C gets id 2.
            int activeIndex = 0;
            for (int i = 0; i < names.size(); ++i)
                if (active[i])
                    box.addItem (names[i], ++activeIndex);
        }

    // The engine's channel stays selected if it still exists; otherwise the cleared box keeps no
    // selection.
    if (box.indexOfItemId (engine.getAudioOutputChannel() + 1) >= 0)
        box.setSelectedId (engine.getAudioOutputChannel() + 1, juce::dontSendNotification);
    output.setAudioChannel (-1, box.getText());
}

void SenderComponent::refreshMidiOutputBox()
{
    auto& box = settingsPanel.midiOutputBox;
    // Devices are fetched before the box is cleared.
    const auto devices = engine.getMtcSender().getAvailableDevices();
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < devices.size(); ++i)
    {
        // Ids are the list position plus one. The selection matches by name, so a device that
        // moved in the list stays selected.
        box.addItem (devices[i].name, i + 1);
        if (devices[i].name == engine.getMidiOutputName())
            box.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void SenderComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAudioOutputBox();
    // Rebuilds the channel list and then resyncs the engine after any device change.
    engine.resyncToCurrentTime();
}

void SenderComponent::timerCallback()
{
    // The stopped timer passes false, so each of its ticks checks the MIDI list.
    refresh (false);
}

void SenderComponent::refresh (bool runningPeriod)
{
    const auto now = TimeSource::millisecondCounter();
    // On the running path the list is checked only when a full runningMidiListPeriodMs has passed
    // since the last check.
    if (! runningPeriod || now - lastRunningMidiListCheck >= runningMidiListPeriodMs)
    {
        lastRunningMidiListCheck = now;
        // A changed device count is acted on at the second check that sees it.
        const auto count = engine.getMtcSender().getAvailableDevices().size();
        // Only counts are compared. A mismatch seen at two checks in a row triggers a rebuild,
        // while a matching check in between resets the tally.
        if (count != settingsPanel.midiOutputBox.getNumItems())
        {
            if (++midiListMismatchChecks >= 2)
            {
                refreshMidiOutputBox();
                midiListMismatchChecks = 0;
            }
        }
        else
        {
            midiListMismatchChecks = 0;
        }
    }

    // The stopped timer also reaches this line, but the clock is redrawn only while running.
    if (isRunning())
        updateClockDisplay (false);

    engine.flushLog();
}

//==============================================================================
void SenderComponent::paint (juce::Graphics& g)
{
    g.fillAll (cardColour);
    g.setColour (cardFaceColour);
    // The face is inset 4 px with 10 px rounded corners over the card colour.
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 10.0f);
}

void SenderComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    infinityButton.setBounds (25, 25, 49, 35);
    // The mode bar buttons sit 1 px apart, from w/2 - 115 to w/2 + 135; at the default width of
    // 400 that is x 85 to 335.
    smpteButton.setBounds (w / 2 - 115, 25, 50, 35);
    midiButton.setBounds (w / 2 - 64, 25, 48, 35);
    artNetButton.setBounds (w / 2 - 15, 25, 50, 35);
    extButton.setBounds (w / 2 + 36, 25, 49, 35);
    settingsButton.setBounds (w / 2 + 86, 25, 49, 35);
    deleteButton.setBounds (w - 50, 20, 30, 30);
    clockDisplay.setBounds (w / 2 - 150, h / 2 - 25, 300, 50);
    rateLabel.setBounds (w / 2 - 50, h / 2 + 19, 100, 20);
    // The panel spans exactly the bar's width and starts at y 60, the bar's bottom edge, which is
    // why the bar joins it while it is open.
    settingsPanel.setBounds (w / 2 - 115, 60, 250, 140);
    nameLabel.setBounds (50, h - 60, w - 100, 24);
    fullScreenButton.setBounds (w - 50, h - 50, 25, 25);
}
