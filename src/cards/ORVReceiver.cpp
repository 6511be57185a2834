/*
 * Shows a DAW-link input as a card: a box listing the reader's instances, a clock, a rate label, a
 * unit caption, and a full-screen window that mirrors the clock, rate and name. State is read
 * through a const reference to the input's reader, and every change goes back through the input
 * (select, selectByName, setDisplayMode, rename). The input reports each outcome to
 * dawLinkChanged, which updates the rate, the clock and the running look but only marks the
 * instance box stale. A separate call to showInstanceChanges rebuilds the box. The timer does
 * nothing but fade the unit caption after the card is built and after each mode change.
 */
#include "cards/ORVReceiver.h"

#include "cards/BaseComponent.h"
#include "cards/BoardHost.h"
#include "core/Timecode.h"
#include "displays/FullScreen.h"
#include "displays/FullScreenWindow.h"
#include "displays/Icons.h"
#include "model/ClockFace.h"

namespace
{
const juce::Colour cardColour { 0xff282828 };
const juce::Colour cardFaceColour { 0xff303030 };
const juce::Colour rateColour { 0xff646464 };
const juce::Colour boxTextColour { 0xff282828 };

// The caption fades by 2 grey levels every 40 ms and stops once it reaches 45 or less: from 121
// that takes 38 steps, about 1.5 s.
constexpr int captionStartGrey = 121;
constexpr int captionEndGrey = 45;
constexpr int flashPeriodMs = 40;
// In the millisecond modes the clock text is rewritten only once the reader's time has moved 26 ms
// or more from the last shown position, unless forced.
constexpr int redrawToleranceMs = 26;

// The box cannot hold item id 0, which is a valid instance identifier.
int itemIdOf (int instanceId) noexcept
{
    // Instance 4 becomes item 5, and instanceIdOf turns 5 back into 4.
    return instanceId + 1;
}
int instanceIdOf (int itemId) noexcept
{
    return itemId - 1;
}

const char* captionFor (int mode)
{
    // Mode 0 gives "FF" and mode 1 gives "mm"; any other mode, including 2 and 3, gives "mmm".
    return mode == 0 ? "FF" : mode == 1 ? "mm"
                                        : "mmm";
}
} // namespace

ORVReceiver::ORVReceiver (BaseComponent* boardToUse, DawLinkInput& inputToShow)
    : board (boardToUse)
    , input (inputToShow)
    , reader (inputToShow.getReader())
    , displayMode (juce::jlimit (0, 3, inputToShow.getDisplayMode()))
{
    const auto name = input.getModuleName();
    juce::Logger::writeToLog ("func_1301");

    instanceBox.setTextWhenNothingSelected ("Select input");
    instanceBox.setTextWhenNoChoicesAvailable ("No inputs available");
    instanceBox.setJustificationType (juce::Justification::centred);
    instanceBox.setColour (juce::ComboBox::textColourId, boxTextColour);
    instanceBox.onChange = [this]
    {
        // Id 0 means no item is chosen, as when only text shows, and then nothing is passed to the
        // input.
        if (instanceBox.getSelectedId() != 0)
            input.select (instanceIdOf (instanceBox.getSelectedId()));
    };
    addAndMakeVisible (instanceBox);

    clock.getLabel().setColour (juce::Label::textColourId, juce::Colours::lightblue);
    clock.setBackgroundColour (cardFaceColour);
    addAndMakeVisible (clock);

    rateLabel.setJustificationType (juce::Justification::centred);
    rateLabel.setColour (juce::Label::textColourId, rateColour);
    // Added hidden; setRunningLook shows it only while the reader runs.
    addChildComponent (rateLabel);

    unitCaption.setFont (13.0f);
    unitCaption.setText (captionFor (displayMode), juce::dontSendNotification);
    addAndMakeVisible (unitCaption);

    Icons::setUp (unitButton, Icons::Kind::format);
    Icons::setUp (fullScreenButton, Icons::Kind::fullScreen);
    for (auto* b : { &unitButton, &fullScreenButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setEditable (true, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    fullScreenWindow = std::make_unique<FullScreenWindow> (name, cardColour);
    fullScreenWindow->showName (name);
    // Without a board or its owner, the full-screen view keeps its default colour mode.
    if (board != nullptr && board->owner != nullptr)
        fullScreenWindow->getFullScreen().setColourMode (board->owner->getFullScreenColorMode());

    refillInstanceBox();
    updateClockText (true);
    setSize (350, 200);

    // The caption shows the unit for a moment, then fades into the card.
    unitCaption.setColour (juce::Label::textColourId, juce::Colour::greyLevel (flashLevel / 255.0f));
    // The first fade starts from flashLevel's initial grey, so the caption flashes when the card
    // is built as well as on each unit change.
    startTimer (flashPeriodMs);

    // The listener is attached only once every control that dawLinkChanged writes to exists.
    input.setListener (this);
    juce::Logger::writeToLog ("func_1302");
}

ORVReceiver::~ORVReceiver()
{
    // Detached first, so the input cannot call into a card that is being destroyed.
    input.setListener (nullptr);
    stopTimer();
}

//==============================================================================
void ORVReceiver::showInstanceChanges()
{
    // However many outcomes marked the box stale since the last call, it is refilled once here.
    if (instanceBoxStale)
        refillInstanceBox();
}

void ORVReceiver::selectInstanceByName (const juce::String& text)
{
    input.selectByName (text);
    // Refilled at once, so the box shows the reader's selection text even before an instance of
    // that name has announced itself.
    refillInstanceBox();
}

void ORVReceiver::dawLinkChanged (const DawLinkReader::Outcome& outcome)
{
    // Only the flag is set; the rebuild waits for showInstanceChanges.
    if (outcome.instancesChanged || outcome.selectionChanged)
        instanceBoxStale = true;

    // If one outcome both starts and stops, the stopped look wins, because the stop is handled
    // last.
    if (outcome.accepted)
    {
        showRate();
        updateClockText (false);
        if (outcome.started)
            setRunningLook (true);
    }

    if (outcome.stopped)
        setRunningLook (false);
}

void ORVReceiver::setRunningLook (bool running)
{
    rateLabel.setVisible (running);
    auto& fullScreen = fullScreenWindow->getFullScreen();
    fullScreen.getRateLabel().setVisible (running);
    fullScreen.setColourState (running ? FullScreen::runningState : FullScreen::stoppedState);
    clock.getLabel().setColour (juce::Label::textColourId, running ? juce::Colours::lightgreen : juce::Colours::lightblue);
}

void ORVReceiver::showRate()
{
    // Most datagrams repeat the rate, so the labels are rewritten only when it differs from the
    // one shown.
    if (reader.rate == shownRate)
        return;

    shownRate = reader.rate;
    // Drop-frame always shows the fixed text; otherwise an fps of 25 gives "25 FPS".
    const auto text = shownRate.dropFrame ? juce::String ("29.97FPS DF") : juce::String (shownRate.fps) + " FPS";
    rateLabel.setText (text, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getRateLabel().setText (text, juce::dontSendNotification);
}

void ORVReceiver::refillInstanceBox()
{
    instanceBoxStale = false;
    // Cleared without notification, so onChange does not fire while the box is emptied and
    // refilled.
    instanceBox.clear (juce::dontSendNotification);

    for (const auto& instance : reader.getInstances())
        instanceBox.addItem (instance.name, itemIdOf (instance.id));

    const auto selected = reader.getSelectedInstanceId();
    // When nothing is selected, or the selected instance is not listed, the box shows the reader's
    // selection text in place of an item.
    if (selected != DawLinkReader::noInstance && instanceBox.indexOfItemId (itemIdOf (selected)) >= 0)
        instanceBox.setSelectedId (itemIdOf (selected), juce::dontSendNotification);
    else
        instanceBox.setText (reader.getSelectionText(), juce::dontSendNotification);
}

//==============================================================================
void ORVReceiver::updateClockText (bool force)
{
    juce::String text;

    if (displayMode == 0)
    {
        // Frame mode rewrites the text on every call, forced or not.
        text = ClockFace::senderFrameText (reader.frameCount, reader.rate.fps, false);
    }
    else
    {
        // With 1000 shown, a time of 1020 is skipped (a difference of 20) and 1030 is drawn.
        if (! force && std::abs (getInputTimeMs() - shownPosition) < redrawToleranceMs)
            return;

        shownPosition = getInputTimeMs();
        // A position outside one day, or a negative one, is shown as 0.
        const auto ms = shownPosition >= 0 && shownPosition < millisecondsPerDay ? shownPosition : 0;
        text = formatClock (ms, (ClockMode) displayMode, reader.rate).c_str();
    }

    clock.getLabel().setText (text, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getClock().getLabel().setText (text, juce::dontSendNotification);
}

//==============================================================================
void ORVReceiver::buttonClicked (juce::Button* button)
{
    if (button == &unitButton)
    {
        // The mode cycles 0, 1, 2, then back to 0.
        displayMode = displayMode < lastDisplayMode ? displayMode + 1 : 0;
        input.setDisplayMode (displayMode);
        unitCaption.setText (captionFor (displayMode), juce::dontSendNotification);
        flashLevel = captionStartGrey;
        unitCaption.setColour (juce::Label::textColourId, juce::Colour::greyLevel (flashLevel / 255.0f));
        startTimer (flashPeriodMs);
        updateClockText (true);
        // The caption's x depends on the mode, so the layout is redone.
        resized();
    }
    else if (button == &fullScreenButton)
    {
        fullScreenWindow->setVisible (true);
        fullScreenWindow->toFront (true);
    }
}

void ORVReceiver::timerCallback()
{
    flashLevel -= 2;
    unitCaption.setColour (juce::Label::textColourId, juce::Colour::greyLevel (flashLevel / 255.0f));
    // The check follows the decrement, so the last step can go down to 44 (from 46) before the
    // timer stops.
    if (flashLevel <= captionEndGrey)
        stopTimer();
}

void ORVReceiver::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;

    const auto newName = nameLabel.getText();
    input.rename (newName);
    fullScreenWindow->showName (newName);
}

//==============================================================================
void ORVReceiver::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (cardColour);
    g.setColour (cardFaceColour);
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 10.0f);
    g.setColour (juce::Colours::lightblue);
    // This light box lies exactly behind the instance box's bounds set in resized.
    g.fillRoundedRectangle ((float) (w / 2 - 100), 20.0f, 200.0f, 35.0f, 7.0f);
}

void ORVReceiver::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    clock.setBounds (w / 2 - 150, h / 2 - 35, 300, 50);
    instanceBox.setBounds (w / 2 - 100, 20, 200, 35);
    nameLabel.setBounds (50, h - 50, w - 100, 24);
    fullScreenButton.setBounds (w - 50, h - 50, 25, 25);
    unitButton.setBounds (w / 2 - 18, 137, 38, 12);
    // On a 350 px wide card the caption's x is 263 in mode 0, 259 in mode 1 and 257 otherwise.
    const auto captionX = displayMode == 0 ? w / 2 + 88 : displayMode == 1 ? w / 2 + 84
                                                                           : w / 2 + 82;
    unitCaption.setBounds (captionX, 110, 38, 15);
    rateLabel.setBounds (w / 2 - 50, h / 2 + 12, 100, 20);
}
