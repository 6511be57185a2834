/*
 * Shows a receiver input as a card. It has a bar of three input toggles (audio, MIDI, network) and
 * a settings toggle; a clock and rate label mirrored in a full-screen window; and a settings panel
 * for the audio channel, MIDI input, network interface, clock mode and pre- and post-roll. The
 * constructor only sets the size: initialize must follow it to build the controls, fill the lists,
 * restore the input's saved choices and attach as the input's listener. After that the input calls
 * receiverTicked on each engine tick, which polls the MIDI device list now and then and redraws
 * status, rate and clock only when they change. State is read from the engine; edits go through
 * the input, except the roll values, which are written to the engine directly.
 */
#include "ReceiverComponent.h"

#include <climits>
#include <cstdlib>
#include <iterator>

#include "cards/BaseComponent.h"
#include "cards/BoardHost.h"
#include "cards/SenderComponent.h"
#include "codecs/ltc/AudioDeviceNames.h"
#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "displays/Icons.h"

namespace
{
const juce::Colour cardColour { 0xff282828 };
const juce::Colour cardFaceColour { 0xff303030 };
const juce::Colour fullScreenBackground { 0xff282828 };
const juce::Colour buttonColour { 0xff464646 };
const juce::Colour buttonTextOffColour { 0xffdcdcdc };
const juce::Colour buttonTextOnColour { 0xff282828 };
const juce::Colour rateTextColour { 0xff646464 };

// The "on" colour of the input toggles tells the panel's state at a glance.
const juce::Colour toggleOnWhilePanelOpen { juce::Colours::lightblue };
const juce::Colour toggleOnWhilePanelClosed { juce::Colours::lightgreen };

// Indexed by the engine's status value; a status outside 0..3 leaves the clock colour as it is.
const juce::Colour statusColours[] {
    juce::Colour { 0xffadd8e6 }, // stopped
    juce::Colour { 0xff90ee90 }, // running
    juce::Colour { 0xffffff00 }, // pre-roll
    juce::Colour { 0xffffa500 }, // signal interrupted
};

// The MIDI input list is compared every 251st tick (about four times a second).
constexpr int ticksBetweenMidiChecks = 250;

// Between 0.099 and 0.1 s the tenths truncate to 0, which the engine's own
// range check would refuse anyway; typed seconds are checked first.
constexpr double smallestAcceptedSeconds = 0.099;
constexpr double largestAcceptedSeconds = 10.0;

// In clock modes 1-3 the text changes at most every hundredth; redrawing
// for less than that would only cost time on every 1 ms tick.
constexpr int redrawStepMs = 26;
// Positions above this are not drawn, and the last text stays.
constexpr int lastMillisecondOfDay = millisecondsPerDay - 1;

// The setting in seconds, in its shortest decimal form: 1, 0.5, 2.5.
juce::String rollText (int tenths)
{
    // With 25 tenths this gives "2.5", with 10 it gives "1", and with 5 it gives "0.5".
    if (tenths % 10 == 0)
        return juce::String (tenths / 10);
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10);
}

std::unique_ptr<juce::Drawable> iconDrawable (Icons::Kind kind, juce::Colour colour)
{
    auto image = std::make_unique<juce::DrawableImage>();
    image->setImage (Icons::image (kind));
    image->setOverlayColour (colour);
    return image;
}

void setIcons (juce::DrawableButton& button, Icons::Kind kind)
{
    auto normal = iconDrawable (kind, Icons::normalOverlay);
    auto over = iconDrawable (kind, Icons::overOverlay);
    auto down = iconDrawable (kind, Icons::downOverlay);
    auto on = iconDrawable (kind, cardColour);
    // The disabled image is left out, and all three toggled-on states share one icon in the card
    // colour; the button keeps its own copies, so the temporaries can go at return.
    button.setImages (normal.get(), over.get(), down.get(), nullptr, on.get(), on.get(), on.get());
}

// Selects the item as a click would, so that its listeners act on it.
bool selectItemText (juce::ComboBox& choice, const juce::String& text)
{
    for (int i = 0; i < choice.getNumItems(); ++i)
        if (choice.getItemText (i) == text)
        {
            // Synchronous notification runs the box's onChange before this returns, so the input
            // hears of the choice. If no item's text matches, the selection is left as it was and
            // false is returned.
            choice.setSelectedItemIndex (i, juce::sendNotificationSync);
            return true;
        }
    return false;
}
} // namespace

ReceiverComponent::ReceiverComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, ReceiverInput& inputToShow)
    : board (boardToUse)
    , input (inputToShow)
    , engine (inputToShow.getEngine())
    , audioDevices (devices)
{
    setSize (350, 200);
}

ReceiverComponent::~ReceiverComponent()
{
    // Detached first, so no tick reaches a card that is being destroyed.
    input.setListener (nullptr);

    if (audioDevices != nullptr)
        audioDevices->removeChangeListener (this);

    // These buttons use the card's own look-and-feel; detaching it here keeps the buttons from
    // holding it once it is gone.
    for (auto* button : std::initializer_list<juce::Button*> { &ltcButton, &mtcButton, &artNetButton, &settingsButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void ReceiverComponent::initialize()
{
    // Filling the lists shows their first entries; the input's own choices are selected after.
    const auto midiChoice = input.getMidiInputText();
    const auto audioChoice = input.getAudioChannelText();
    const auto interfaceChoice = input.getInterfaceText();

    buildControls();

    // From now on, device changes refill the audio channel list through changeListenerCallback.
    if (audioDevices != nullptr)
        audioDevices->addChangeListener (this);

    // toggleOf gives null for no mode, and then every toggle stays off.
    if (auto* toggle = toggleOf (engine.getInputMode()))
        toggle->setToggleState (true, juce::dontSendNotification);
    settings.showInputRow (engine.getInputMode());

    showRollValues();

    // The window must exist before showStatus, refreshDisplay or the rate labels run, since they
    // write to it.
    fullScreen = std::make_unique<FullScreenWindow> (engine.getName(), fullScreenBackground);
    fullScreen->getFullScreen().getNameLabel().setText (engine.getName(), juce::dontSendNotification);
    if (board != nullptr && board->owner != nullptr)
        fullScreen->getFullScreen().setColourMode (board->owner->getFullScreenColorMode());
    showStatus (engine.getStatus());

    fillAudioChannels();
    rebuildMidiChoice (listMidiInputs());
    fillInterfaces();

    // The input's own choices, as a click would make them; one the machine no
    // longer offers leaves the choice as it is. What shows is what is saved.
    selectMidiInput (midiChoice);
    selectAudioChannel (audioChoice);
    selectInterface (interfaceChoice);
    input.noteMidiInput (settings.midiInputChoice.getSelectedItemIndex(), settings.midiInputChoice.getText());
    input.setAudioChannel (-1, settings.audioChannelChoice.getText());
    input.noteInterface (interfaceText);

    // The listener is attached last, so ticks reach only a fully built card.
    input.setListener (this);
}

void ReceiverComponent::buildControls()
{
    // The connected edges make one joined bar: the audio toggle is its left end, the MIDI and
    // network toggles its middle, and the settings button its right end.
    ltcButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    mtcButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    artNetButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    for (auto* toggle : { &ltcButton, &mtcButton, &artNetButton })
    {
        toggle->setLookAndFeel (&lookAndFeel);
        // Because clicking toggles the state, buttonClicked already sees the new state.
        toggle->setClickingTogglesState (true);
        toggle->setColour (juce::TextButton::buttonColourId, buttonColour);
        // Starts with the closed-panel colour; showSettings swaps it.
        toggle->setColour (juce::TextButton::buttonOnColourId, toggleOnWhilePanelClosed);
        toggle->setColour (juce::TextButton::textColourOffId, buttonTextOffColour);
        toggle->setColour (juce::TextButton::textColourOnId, buttonTextOnColour);
        toggle->addListener (this);
        addAndMakeVisible (*toggle);
    }

    setIcons (settingsButton, Icons::Kind::settings);
    settingsButton.setLookAndFeel (&lookAndFeel);
    settingsButton.setClickingTogglesState (true);
    settingsButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    settingsButton.setColour (juce::DrawableButton::backgroundColourId, buttonColour);
    settingsButton.setColour (juce::DrawableButton::backgroundOnColourId, toggleOnWhilePanelOpen);
    settingsButton.addListener (this);
    addAndMakeVisible (settingsButton);

    Icons::setUp (fullScreenButton, Icons::Kind::fullScreen);
    fullScreenButton.addListener (this);
    addAndMakeVisible (fullScreenButton);

    clock.setBackgroundColour (cardFaceColour);
    addAndMakeVisible (clock);

    rateLabel.setJustificationType (juce::Justification::centred);
    rateLabel.setColour (juce::Label::textColourId, rateTextColour);
    addAndMakeVisible (rateLabel);

    nameLabel.setText (engine.getName(), juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    // The name is edited on double-click only.
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    settings.preRollValue.addListener (this);
    settings.postRollValue.addListener (this);

    settings.audioChannelChoice.onChange = [this]
    {
        audioChannelIndex = settings.audioChannelChoice.getSelectedItemIndex();
        // With typed text or no selection the index is -1, and -1 is what is passed.
        const bool listed = juce::isPositiveAndBelow (audioChannelIndex, settings.audioChannelChoice.getNumItems());
        input.setAudioChannel (listed ? audioChannelIndex : -1, settings.audioChannelChoice.getText());
    };

    settings.clockModeChoice.onChange = [this]
    {
        // Item ids are mode + 1; id 0 (nothing selected) gives -1, which is clamped to mode 0.
        clockMode = juce::jlimit (0, 3, settings.clockModeChoice.getSelectedId() - 1);
        // Shown the same wherever the receiver's clock is shown.
        input.setDisplayMode (clockMode);

        // The last texts were written in the old form: write the position
        // again even if it has not moved.
        shownCount = INT_MIN;
        // Neither value can match a real count or lie within redrawStepMs of a real position, so
        // the next refresh always draws.
        shownMs = INT_MIN / 2;
        refreshDisplay();
    };

    settings.midiInputChoice.onChange = [this]
    {
        input.setMidiInput (settings.midiInputChoice.getSelectedItemIndex(), settings.midiInputChoice.getText());
    };

    settings.interfaceChoice.onChange = [this]
    {
        interfaceText = settings.interfaceChoice.getText();
        input.setInterface (interfaceText);
    };

    addChildComponent (settings);
}

//==============================================================================
void ReceiverComponent::fillAudioChannels()
{
    juce::StringArray names;
    // With no device manager, or no open device, the list is empty.
    if (auto* device = audioDevices != nullptr ? audioDevices->getCurrentAudioDevice() : nullptr)
        for (const auto& channelName : AudioDeviceNames::activeChannelNames (*device, true))
            names.add (channelName);

    settings.fillAudioChannels (names);

    // The saved index is kept only while the new list still has that many entries; otherwise the
    // LTC receiver keeps the channel it has.
    if (juce::isPositiveAndBelow (audioChannelIndex, names.size()))
        getLtcReceiver().inputChannel = audioChannelIndex;

    // Item ids are channel + 1: channel 0 is item 1.
    settings.audioChannelChoice.setSelectedId (getLtcReceiver().inputChannel.load() + 1, juce::dontSendNotification);
    input.setAudioChannel (-1, settings.audioChannelChoice.getText());
}

void ReceiverComponent::rebuildMidiChoice (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // Read before the refill, so the same device is chosen again by name even if its position has
    // moved.
    const auto chosen = settings.midiInputChoice.getText();

    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);

    settings.fillMidiInputs (names);

    const auto index = names.indexOf (chosen);
    // When the text was empty or the device has gone, whatever fillMidiInputs selected is left in
    // place.
    if (chosen.isNotEmpty() && index >= 0)
        settings.midiInputChoice.setSelectedItemIndex (index, juce::dontSendNotification);
    input.noteMidiInput (settings.midiInputChoice.getSelectedItemIndex(), settings.midiInputChoice.getText());
}

void ReceiverComponent::fillInterfaces()
{
    juce::StringArray addresses;
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        addresses.add (address.toString());

    settings.fillInterfaces (addresses);
    // The first address is taken; initialize then reapplies any saved interface through
    // selectInterface.
    settings.interfaceChoice.setSelectedItemIndex (0, juce::dontSendNotification);
    interfaceText = settings.interfaceChoice.getText();
}

bool ReceiverComponent::selectMidiInput (const juce::String& text)
{
    return selectItemText (settings.midiInputChoice, text);
}

bool ReceiverComponent::selectAudioChannel (const juce::String& text)
{
    return selectItemText (settings.audioChannelChoice, text);
}

bool ReceiverComponent::selectInterface (const juce::String& text)
{
    return selectItemText (settings.interfaceChoice, text);
}

void ReceiverComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    fillAudioChannels();
}

//==============================================================================
void ReceiverComponent::buttonClicked (juce::Button* button)
{
    if (button == &ltcButton || button == &mtcButton || button == &artNetButton)
    {
        const int mode = button == &ltcButton ? ReceiverEngine::audioMode : button == &mtcButton ? ReceiverEngine::midiMode
                                                                                                 : ReceiverEngine::networkMode;
        // Turning a toggle on chooses its mode; turning the lit toggle off leaves the receiver
        // with no input.
        if (button->getToggleState())
            chooseInput (mode);
        else
            switchInputOff();
    }
    else if (button == &settingsButton)
    {
        showSettings (settingsButton.getToggleState());
    }
    else if (button == &fullScreenButton)
    {
        fullScreen->setVisible (true);
        fullScreen->toFront (true);
    }
}

OrvTextButton* ReceiverComponent::toggleOf (int mode) noexcept
{
    switch (mode)
    {
        case ReceiverEngine::audioMode:
            return &ltcButton;
        case ReceiverEngine::midiMode:
            return &mtcButton;
        case ReceiverEngine::networkMode:
            return &artNetButton;
        default:
            return nullptr;
    }
}

void ReceiverComponent::chooseInput (int mode)
{
    // The toggles act as radio buttons: the others are cleared without notification, so they do
    // not come back into buttonClicked.
    for (auto* toggle : { &ltcButton, &mtcButton, &artNetButton })
        if (toggle != toggleOf (mode))
            toggle->setToggleState (false, juce::dontSendNotification);

    input.noteMidiInput (settings.midiInputChoice.getSelectedItemIndex(), settings.midiInputChoice.getText());
    input.chooseInput (mode);
    settings.showInputRow (mode);
}

void ReceiverComponent::switchInputOff()
{
    input.chooseInput (ReceiverEngine::noMode);
    settings.showInputRow (ReceiverEngine::noMode);
}

void ReceiverComponent::showAudioDeviceLost (bool lost)
{
    // This acts only on a loss while in audio mode; a recovery, or a loss in another mode, does
    // nothing here.
    if (! lost || engine.getInputMode() != ReceiverEngine::audioMode)
        return;

    input.stopWithoutLock();
}

void ReceiverComponent::showSettings (bool shouldShow)
{
    settings.setVisible (shouldShow);
    // Brought to the front so the panel covers whatever lies under it.
    if (shouldShow)
        settings.toFront (false);
    clock.setVisible (! shouldShow);
    rateLabel.setVisible (! shouldShow);

    for (auto* toggle : { &ltcButton, &mtcButton, &artNetButton })
        toggle->setColour (juce::TextButton::buttonOnColourId, shouldShow ? toggleOnWhilePanelOpen : toggleOnWhilePanelClosed);

    // The bar's two ends join the open panel below them.
    const int bottom = shouldShow ? juce::Button::ConnectedOnBottom : 0;
    ltcButton.setConnectedEdges (juce::Button::ConnectedOnRight | bottom);
    settingsButton.setConnectedEdges (juce::Button::ConnectedOnLeft | bottom);

    repaint();
}

//==============================================================================
void ReceiverComponent::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
    {
        const auto newName = nameLabel.getText();
        input.rename (newName);
        fullScreen->showName (newName);
    }
    else if (label == &settings.preRollValue)
    {
        editRoll (settings.preRollValue, &ReceiverEngine::setPreRoll);
    }
    else if (label == &settings.postRollValue)
    {
        editRoll (settings.postRollValue, &ReceiverEngine::setAfterRoll);
    }
}

void ReceiverComponent::editRoll (juce::Label& value, bool (ReceiverEngine::*apply) (int) noexcept)
{
    // Text that is not a number reads as 0 and is refused.
    const double seconds = value.getText().trim().getDoubleValue();

    // Seconds become tenths by truncation: "2.5" gives 25, "0.1" gives 1, "10" gives 100, and
    // "10.5" is refused.
    if (seconds > smallestAcceptedSeconds && seconds <= largestAcceptedSeconds)
        (engine.*apply) ((int) (seconds * 10.0));

    // Always rewritten from the engine, so refused or truncated text is replaced: typing "2.57"
    // shows "2.5".
    showRollValues();
}

void ReceiverComponent::showRollValues()
{
    settings.preRollValue.setText (rollText (engine.getPreRoll()), juce::dontSendNotification);
    settings.postRollValue.setText (rollText (engine.getAfterRoll()), juce::dontSendNotification);
}

//==============================================================================
void ReceiverComponent::receiverTicked (const ReceiverEngine::Outcome& outcome)
{
    checkMidiInputs();
    show (outcome);
}

void ReceiverComponent::checkMidiInputs()
{
    // The counter climbs from 0 to 250 over 250 ticks, and the check runs on the 251st.
    if (tickCount < ticksBetweenMidiChecks)
    {
        ++tickCount;
        return;
    }

    tickCount = 0;
    const auto devices = listMidiInputs();

    // A change is applied one check after it is seen, so that a device that
    // is still appearing or going is listed once it has settled.
    if (midiListStale)
    {
        rebuildMidiChoice (devices);
        midiListStale = false;
        return;
    }

    // The list counts as changed if its length differs or any name differs at the same position,
    // so a reordered list also counts.
    bool differs = devices.size() != settings.midiInputChoice.getNumItems();
    for (int i = 0; ! differs && i < devices.size(); ++i)
        differs = devices.getReference (i).name != settings.midiInputChoice.getItemText (i);

    if (differs)
    {
        midiListChangeTime = TimeSource::millisecondCounter();
        midiListStale = true;
    }
}

//==============================================================================
void ReceiverComponent::show (const ReceiverEngine::Outcome& outcome)
{
    showEngineState();

    // The stop clears the rate first, so a rate in the same outcome is still shown afterwards.
    if (outcome.stopped)
        showRateLabels ({});

    if (outcome.rateToShow.has_value())
        showRateLabels (formatRateLabel (*outcome.rateToShow).c_str());

    refreshDisplay();
}

void ReceiverComponent::showEngineState()
{
    showStatus (engine.getStatus());
}

void ReceiverComponent::showRateLabels (const juce::String& text)
{
    rateLabel.setText (text, juce::dontSendNotification);
    fullScreen->getFullScreen().getRateLabel().setText (text, juce::dontSendNotification);
}

//==============================================================================
void ReceiverComponent::showStatus (int s)
{
    // The engine reports its status on every tick; most ticks change nothing.
    if (s == shownStatus)
        return;

    shownStatus = s;
    fullScreen->getFullScreen().setColourState (s);

    // The full-screen view gets any status, but only the four known statuses recolour the card's
    // clock.
    if (juce::isPositiveAndBelow (s, (int) std::size (statusColours)))
        clock.getLabel().setColour (juce::Label::textColourId, statusColours[s]);
}

void ReceiverComponent::refreshDisplay()
{
    const auto rate = engine.getRate();
    const auto positionMs = engine.getPositionMs();
    const auto runningCount = engine.getRunningFrameCount();

    juce::String text;

    if (clockMode == (int) ClockMode::timecode)
    {
        // Nothing is drawn while the rate is not one that is shown, or while the frame count is
        // unchanged.
        if (! ReceiverStatus::isShownRate (rate.fps) || runningCount == shownCount)
            return;

        // Recorded before the range check, so a count out of range is not tried again on every
        // tick.
        shownCount = runningCount;
        if (runningCount < 0 || positionMs > lastMillisecondOfDay)
            return;

        text = formatTimecode (splitFrameCount (runningCount, rate.fps)).c_str();
    }
    else
    {
        // With 5000 shown, a position of 5020 is skipped and 5030 is drawn.
        if (std::llabs ((juce::int64) shownMs - positionMs) < redrawStepMs)
            return;

        // As in timecode mode, recorded before the range check.
        shownMs = positionMs;
        if (positionMs < 0 || positionMs > lastMillisecondOfDay)
            return;

        text = formatClock (positionMs, (ClockMode) clockMode, rate).c_str();
    }

    clock.getLabel().setText (text, juce::dontSendNotification);
    fullScreen->getFullScreen().getClock().getLabel().setText (text, juce::dontSendNotification);
}

//==============================================================================
//==============================================================================
void ReceiverComponent::paint (juce::Graphics& g)
{
    g.fillAll (cardColour);
    g.setColour (cardFaceColour);
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 10.0f);
}

void ReceiverComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The input bar and the settings panel share one left edge, so that the
    // open panel hangs from the bar.
    const auto barX = w / 2 - 135;
    ltcButton.setBounds (barX, 25, 62, 35);
    mtcButton.setBounds (barX + 63, 25, 62, 35);
    artNetButton.setBounds (barX + 126, 25, 62, 35);
    settingsButton.setBounds (barX + 189, 25, 61, 35);
    settings.setBounds (barX, 60, 250, SettingsComponentReceiver::panelHeight);

    // The clock is centred on the card: on 350 by 200 it spans x 25 to 325 and y 75 to 125.
    clock.setBounds (w / 2 - 150, h / 2 - 25, 300, 50);
    rateLabel.setBounds (w / 2 - 50, h / 2 + 25, 100, 20);
    nameLabel.setBounds (50, h - 34, w - 100, 24);
    fullScreenButton.setBounds (w - 45, h - 34, 25, 25);
}
