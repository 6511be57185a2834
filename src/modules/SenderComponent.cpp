/*
 * The sender module's card, which re-sends the time of its highest-priority live routing, plus its
 * offset, on its own frame grid. Routing calls to activateRouting, chooseActiveInput and
 * syncToInput place the shared SenderClock and start or stop a sender thread. On each due frame
 * that thread sends Art-Net, every second frame MTC, and in ext mode a trigger event. LTC is
 * rendered by the audio device callback, which is registered only in SMPTE mode. The message
 * thread redraws the clock display on a fast refresh while running and on a one-second timer while
 * stopped, and it also polls MIDI outputs and flushes codec logs.
 */
#include "SenderComponent.h"

#include "core/DeadlineWait.h"
#include "core/TextParsing.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "displays/Icons.h"
#include "log/LogHost.h"
#include "modules/TriggerQueue.h"
#include "workspace/BaseComponent.h"
#include "workspace/LeftComponent.h"
#include "workspace/Routing.h"
#include "workspace/RoutingsComponent.h"
#include "workspace/TopComponent.h"

namespace
{
// Card background; it is also the colour drawn in the corners outside the rounded face in paint.
const juce::Colour cardColour { 0xff282828 };
const juce::Colour cardFaceColour { 0xff303030 };
const juce::Colour modeOffColour { 0xff464646 };
const juce::Colour modeTextColour { 0xff282828 };
const juce::Colour fullScreenBackground { 0xff282828 };
const juce::Colour holdingColour { 0xffffa500 };
const juce::Colour rateColour { 0xff969696 };

// Period of the stopped-state timer, which both redraws and polls the MIDI output list.
constexpr int stoppedDisplayPeriodMs = 1000;
// While running, the MIDI outputs are looked at every 251st tick of a 16 ms display period.
constexpr juce::uint32 runningMidiListPeriodMs = 251 * 16;
// The last millisecond of a day (24 × 3600 × 1000 − 1); targets beyond it show as zero time in
// frame mode.
constexpr int lastMillisecondOfDay = 86'399'999;

} // namespace

//==============================================================================
SenderComponent::SenderComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, const juce::String& nameToUse)
    : juce::Thread ("Sender thread")
    , board (boardToUse)
    , audioDeviceManager (devices)
    , name (nameToUse)
{
    juce::Logger::writeToLog ("Creating Sender 01a");
    initialize();
}

SenderComponent::SenderComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, const juce::String& nameToUse,
                                  int mode, int rateIndex, int offsetMs, const juce::String& midiName,
                                  const juce::String& audioChannelName, const juce::String& address,
                                  int clockMode, bool keepRunningToUse)
    : juce::Thread ("Sender thread")
    , board (boardToUse)
    , audioDeviceManager (devices)
    , name (nameToUse)
{
    juce::Logger::writeToLog ("Creating Sender 01b");

    // Out-of-range modes fall back to none (3), so a bad document value turns every output off.
    outputMode = (mode >= 0 && mode <= 4) ? mode : (int) none;
    offset = offsetMs;
    midiOutputName = midiName;
    if (isValidArtNetAddress (address))
        artNetDestination = address;

    // The offset is split into the four entry fields; 3,723,456 ms gives 1 h, 2 min, 3 s, 456 ms.
    // Negative offsets give parts that are all negative, because integer division truncates toward
    // zero: −1,500 gives 0, 0, −1, −500.
    offsetHours = offset / 3'600'000;
    offsetMinutes = offset / 60'000 % 60;
    offsetSeconds = offset / 1000 % 60;
    offsetSubSecondMs = offset % 1000;

    // Must run before setFrameRate, which writes to the full-screen window that initialize
    // creates. It also needs outputMode and the address set above, because it reads both.
    initialize();

    // Set before setFrameRate because that call also selects displayMode + 1 in the settings box.
    displayMode = juce::jlimit (0, 3, clockMode);
    setFrameRate (rateIndex, true);

    keepRunning = keepRunningToUse;
    infinityButton.setToggleState (keepRunning, juce::dontSendNotification);

    auto& box = settingsPanel.audioOutputBox;
    bool found = false;
    // Matches the saved channel by its visible name; if several items share it, the last one wins.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == audioChannelName)
        {
            box.setSelectedItemIndex (i, juce::dontSendNotification);
            audioOutputChannel = box.getItemId (i) - 1;
            found = true;
        }
    // With no name match, the stored channel is kept selected only if its id (channel + 1) can be
    // present in the box.
    if (! found && audioOutputChannel < box.getNumItems())
        box.setSelectedId (audioOutputChannel + 1, juce::dontSendNotification);
    ltcSender.outputChannel = audioOutputChannel;

    rewriteOffsetFields();
    updateClockDisplay (true);
}

void SenderComponent::initialize()
{
    // A copy of the name for the sender thread, which reads it only under nameLock.
    threadName = name;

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
    smpteButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    midiButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    artNetButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    extButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    // Both icon buttons toggle on click. They draw a dimmed white icon when off and a dark icon on
    // the green background when on.
    for (auto [button, kind] : { std::pair { &settingsButton, Icons::Kind::settings }, { &infinityButton, Icons::Kind::infinity } })
    {
        auto normal = Icons::drawable (kind, juce::Colours::white.withAlpha (0.7f));
        auto on = Icons::drawable (kind, modeTextColour);
        button->setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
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
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (clockDisplay);
    clockDisplay.setBackgroundColour (cardFaceColour);
    rateLabel.setJustificationType (juce::Justification::centred);
    rateLabel.setColour (juce::Label::textColourId, rateColour);
    rateLabel.setText ("24FPS", juce::dontSendNotification);
    addAndMakeVisible (rateLabel);

    // The panel stays hidden until the settings button opens it in place of the clock.
    addChildComponent (settingsPanel);
    // Combo ids are index + 1 because JUCE reserves id 0 for no selection.
    settingsPanel.frameRateBox.onChange = [this]
    { setFrameRate (settingsPanel.frameRateBox.getSelectedId() - 1, false); };
    // A new display mode changes the unit of the sub-second field, so that field is rewritten.
    settingsPanel.displayModeBox.onChange = [this]
    {
        displayMode = settingsPanel.displayModeBox.getSelectedId() - 1;
        rewriteOffsetFields();
        updateClockDisplay (true);
    };
    settingsPanel.audioOutputBox.onChange = [this]
    {
        audioOutputChannel = settingsPanel.audioOutputBox.getSelectedId() - 1;
        ltcSender.outputChannel = audioOutputChannel;
    };
    // The new MIDI port is opened at once only while MIDI is the live output. In other modes it is
    // only remembered.
    settingsPanel.midiOutputBox.onChange = [this]
    {
        midiOutputName = settingsPanel.midiOutputBox.getText();
        if (outputMode.load() == midi)
            mtcSender.openOutput (midiOutputName);
    };
    settingsPanel.addressLabel.setText (artNetDestination, juce::dontSendNotification);
    settingsPanel.addressLabel.addListener (this);
    for (auto* field : { &settingsPanel.offsetHours, &settingsPanel.offsetMinutes, &settingsPanel.offsetSeconds, &settingsPanel.offsetSubSecond })
        field->addListener (this);

    // The codecs are invisible children so that they find this module and the workspace.
    ltcSender.setOwner (this);
    mtcSender.setOwner (this);
    artNetSender.setOwner (this);
    artNetSender.setDestination (artNetDestination);

    // Created here because setFrameRate, setClockColours, updateClockDisplay and rename all write
    // to it.
    fullScreenWindow = std::make_unique<FullScreenWindow> (name, fullScreenBackground);
    fullScreenWindow->getFullScreen().getNameLabel().setText (name, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getRateLabel().setText ("24FPS", juce::dontSendNotification);
    if (board != nullptr && board->owner != nullptr)
        fullScreenWindow->getFullScreen().setColourMode (board->owner->getFullScreenColorMode());

    // Device changes arrive in changeListenerCallback.
    if (audioDeviceManager != nullptr)
        audioDeviceManager->addChangeListener (this);

    juce::Logger::writeToLog ("Sender 01");
    refreshAudioOutputBox();
    refreshMidiOutputBox();
    // With byUser false this queues no trigger and does not re-place the clock; it only sets the
    // buttons, panel row and codec flags.
    setOutputMode (outputMode.load(), false);
    juce::Logger::writeToLog ("Sender 02");

    rewriteOffsetFields();
    setClockColours (0);
    setSize (400, 275);
    // A new sender starts stopped (outputState 1), so the slow timer drives the display.
    stoppedRefresh.startTimer (stoppedDisplayPeriodMs);
}

LogHost* SenderComponent::getLogHost()
{
    return findParentComponentOfClass<LogHost>();
}

SenderComponent::~SenderComponent()
{
    // The refreshers stop first so they do not redraw while the thread is torn down.
    stoppedRefresh.stopTimer();
    displayRefresh.stop();
    // Clearing the flag and waking the clock lets the loop leave a DeadlineWait sleep; stopThread
    // then waits up to 100 ms.
    threadRunFlag = false;
    clock.wake();
    stopThread (100);

    if (audioDeviceManager != nullptr)
    {
        // The audio callback is removed here, before the LTC codec member is destroyed.
        if (ltcRegistered)
            audioDeviceManager->removeAudioCallback (&ltcSender);
        audioDeviceManager->removeChangeListener (this);
    }
}

//==============================================================================
void SenderComponent::setModeButtons (int mode)
{
    smpteButton.setToggleState (mode == smpte, juce::dontSendNotification);
    midiButton.setToggleState (mode == midi, juce::dontSendNotification);
    artNetButton.setToggleState (mode == artNet, juce::dontSendNotification);
    extButton.setToggleState (mode == ext, juce::dontSendNotification);
}

// A user switch to a real mode re-places the clock at its current target. Subtracting offset first
// cancels the offset that syncToInput adds back; with target 10,000 and offset 2,000 the clock is
// placed at 10,000 again.
void SenderComponent::setOutputMode (int mode, bool byUser)
{
    if (byUser && mode != none)
    {
        // Leaving the old output and re-placing the new one on the current time.
        if (mode == ext)
        {
            // outputMode becomes ext before the trigger, because queueTriggerEvent sends nothing
            // outside ext mode.
            syncToInput ((int) (currentTarget() - offset));
            outputMode = ext;
            if (isRunning())
                queueTriggerEvent (1);
        }
        else
        {
            // Queued while outputMode still holds the old mode, so a stop event (0) goes out only
            // when ext is being left.
            queueTriggerEvent (0);
            syncToInput ((int) (currentTarget() - offset));
        }
    }
    outputMode = mode;

    setModeButtons (mode);
    settingsPanel.showRowFor (mode);

    // LTC renders only while its codec is one of the device's callbacks.
    if (mode != smpte && ltcRegistered && audioDeviceManager != nullptr)
    {
        audioDeviceManager->removeAudioCallback (&ltcSender);
        ltcRegistered = false;
    }
    if (mode == smpte && audioDeviceManager != nullptr && ! ltcRegistered)
    {
        audioDeviceManager->addAudioCallback (&ltcSender);
        ltcRegistered = true;
    }
    // Entering SMPTE while running resumes the LTC encoder at once.
    if (mode == smpte && isRunning())
        ltcSender.running = true;

    if (mode != midi)
        mtcSender.stopOutput();
    // The thread reads this flag before each MTC frame.
    mtcSender.enabled = mode == midi;
    artNetSender.enabled = mode == artNet;
    if (mode == artNet)
        artNetSender.running = true;

    if (mode == midi)
    {
        // A click opens the box's choice, and only with an audio device open so
        // that MIDI and audio output start together; a document opens its own output.
        if (! byUser && midiOutputName.isNotEmpty())
            mtcSender.openOutput (midiOutputName);
        else if (byUser && audioDeviceManager != nullptr && audioDeviceManager->getCurrentAudioDevice() != nullptr)
            mtcSender.openOutput (settingsPanel.midiOutputBox.getText());
    }
}

void SenderComponent::buttonClicked (juce::Button* button)
{
    // Maps each mode button to its mode; only the button that was clicked acts.
    for (auto [b, mode] : { std::pair { &smpteButton, (int) smpte }, { &midiButton, (int) midi }, { &artNetButton, (int) artNet }, { &extButton, (int) ext } })
    {
        if (button != b)
            continue;

        // The mode buttons never toggle themselves: a click on the lit one turns it off.
        setOutputMode (outputMode.load() == mode ? (int) none : mode, true);
        return;
    }

    if (button == &settingsButton)
    {
        // The settings panel and the clock share the same space, so one is shown while the other
        // is hidden.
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
        keepRunning = infinityButton.getToggleState();
        // Holding only happens with keep-running on, so this click has turned it off.
        // chooseActiveInput then follows an input that has come back, or stops the output.
        if (holding)
        {
            holding = false;
            infinityButton.setColour (juce::DrawableButton::backgroundColourId, modeOffColour);
            chooseActiveInput();
        }
        return;
    }

    if (button == &fullScreenButton)
    {
        fullScreenWindow->setVisible (true);
        fullScreenWindow->toFront (true);
    }
}

//==============================================================================
void SenderComponent::syncToInput (int timeMs)
{
    // Stores the input time without the offset; getLastInputTime reports this value.
    lastInputTime = timeMs;
    // The clock is placed at input + offset; for input 10,000 and offset 500, the frame for 10,500
    // ms is located against the high-resolution clock.
    const auto placement = clock.locate ((juce::int64) timeMs + offset, TimeSource::highResolutionMs());

    // The LTC encoder runs on the audio clock: it starts the same frame at the same instant.
    ltcSender.startTimeMs = TimeSource::wallClockMs() + (juce::int64) std::llround (placement.delayMs);
    ltcSender.frameCounter = placement.start.counter;
    ltcSender.resync = true;

    updateClockDisplay (false);
}

juce::int64 SenderComponent::currentTarget() const noexcept
{
    // The result includes the offset, because the clock was placed with it.
    return clock.targetTimeAt (TimeSource::highResolutionMs());
}

void SenderComponent::activateRouting (int priority)
{
    // A lower number is a higher priority. With active priority 2, priority 3 is ignored, while 2
    // or 1 re-activates; noInput (10) lets any routing in.
    if (activePriority < priority)
        return;

    activePriority = priority;

    holding = false;
    infinityButton.setColour (juce::DrawableButton::backgroundColourId, modeOffColour);

    // Everything the thread reads is in place before it runs its first turn,
    // so that turn sends the placed frame instead of counting past it.
    outputState = 2;
    artNetSender.running = true;
    ltcSender.running = true;
    clock.start (TimeSource::highResolutionMs());
    threadRunFlag = true;
    // The thread may still be alive from an earlier activation, and it is started only once.
    if (! isThreadRunning())
        startThread();

    stoppedRefresh.stopTimer();
    // Resetting this makes the running refresh wait a full period before its first MIDI list
    // check.
    lastRunningMidiListCheck = TimeSource::millisecondCounter();
    displayRefresh.start();
    setClockColours (1);

    // Announces the start as a running event, which is sent in ext mode only.
    queueTriggerEvent (1);
}

void SenderComponent::chooseActiveInput()
{
    int best = noInput;
    int rememberedTime = 0;

    // The live routing with the lowest priority number wins; on a tie the earlier one in the stack
    // stays, because the test is strict.
    for (auto* routing : routingStack)
    {
        auto* module = routing->input != nullptr ? routing->input->getInputModule() : nullptr;

        if (module != nullptr && module->isLive() && routing->priority < best)
        {
            best = routing->priority;
            rememberedTime = module->currentTimeMs();
        }
    }

    if (best != noInput)
    {
        activePriority = best;
        syncToInput (rememberedTime);
        return;
    }

    activePriority = noInput;

    // With keep-running on, a running clock free-runs from its last placement and the infinity
    // button turns orange. A stopped one stays stopped.
    if (keepRunning)
    {
        if (isRunning())
        {
            holding = true;
            infinityButton.setColour (juce::DrawableButton::backgroundColourId, holdingColour);
        }
        return;
    }

    stopOutput();
}

void SenderComponent::stopOutput()
{
    setClockColours (0);
    // The flag is cleared before stopThread so the loop ends at its next check; stopThread waits
    // up to a second.
    threadRunFlag = false;
    clock.stop (TimeSource::highResolutionMs());
    stopThread (1000);
    // The state is set to stopped only after the thread has ended, so isRunning turns false with
    // no frame left in flight.
    outputState = 1;
    artNetSender.running = false;
    ltcSender.running = false;
    ltcSender.flushLog();
    displayRefresh.stop();
    stoppedRefresh.startTimer (stoppedDisplayPeriodMs);
}

void SenderComponent::run()
{
    while (threadRunFlag.load() && ! threadShouldExit())
    {
        // clock.next reports whether a frame is due. If none is, the thread sleeps until the
        // step's start time or a change of the clock's sequence word, whichever comes first.
        const auto step = clock.next (TimeSource::highResolutionMs());
        if (! step.due)
        {
            DeadlineWait::sleepUntil (clock.sequenceWord(), step.sequence, step.beginsAtMs);
            continue;
        }

        // Frames still advance while stopped but nothing is sent until outputState is 2.
        if (outputState.load() != 2)
            continue;

        // Art-Net goes out on every frame with that frame's counter.
        artNetSender.frameCounter = step.counter;
        artNetSender.sendFrame();

        // Eight quarter frames span two frames: they go out every second frame,
        // starting on the first frame of every placement so MTC lands with the others.
        if (step.firstOfPlacement)
            midiPhase = true;
        // When a placement starts at frame 100, MTC goes out on frames 100, 102, 104 and so on.
        if (midiPhase && mtcSender.enabled.load())
            mtcSender.sendFrame (step.counter);

        queueTriggerEvent (1);
        midiPhase = ! midiPhase;
    }
}

void SenderComponent::queueTriggerEvent (int value)
{
    // Trigger events exist only for ext outputs with HTTP triggers enabled.
    if (outputMode.load() != ext || ! HttpTriggerSettings::shared().enabled.load())
        return;

    TriggerEvent event;
    {
        // The sender thread only tries the lock, so a rename on the message thread never blocks
        // it. The event then carries an empty name.
        const juce::SpinLock::ScopedTryLockType tryLock (nameLock);
        event.outputName = tryLock.isLocked() ? threadName : juce::String();
    }
    const auto rate = clock.getRate();
    // The event records the current frame, the UTC time of day, the rate and the millisecond
    // counter, so it can be matched later.
    event.frame = clock.frameCounter.load();
    event.time = formatUtcTimeOfDay (TimeSource::wallClockMs());
    event.dropFrame = rate.dropFrame;
    event.fps = rate.fps;
    event.state = value;
    event.counter = TimeSource::millisecondCounter();

    TriggerQueue::shared().tryPush (std::move (event));
}

//==============================================================================
void SenderComponent::setFrameRate (int index, bool fromDocument)
{
    // Indices outside 1–3 become 0, which is the first rate in the table, 24 fps.
    frameRateIndex = (index >= 1 && index <= 3) ? index : 0;
    const FrameRate rates[] = { fps24, fps25, fps30, fps2997 };
    const auto rate = rates[frameRateIndex];

    // The clock and all three codecs share the new rate, so every output stays on the same grid.
    clock.setRate (rate);
    ltcSender.fps = rate.fps;
    ltcSender.dropFrame = rate.dropFrame;
    mtcSender.fps = rate.fps;
    mtcSender.dropFrame = rate.dropFrame;
    artNetSender.fps = rate.fps;
    artNetSender.dropFrame = rate.dropFrame;

    const auto label = juce::String (formatRateLabel (rate).c_str());
    rateLabel.setText (label, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getRateLabel().setText (label, juce::dontSendNotification);

    // The boxes are set silently, so their onChange does not call back into this method.
    if (fromDocument)
    {
        settingsPanel.frameRateBox.setSelectedId (frameRateIndex + 1, juce::dontSendNotification);
        settingsPanel.displayModeBox.setSelectedId (displayMode + 1, juce::dontSendNotification);
    }

    // The clock is re-placed at the current target on the new frame grid.
    syncToInput ((int) (currentTarget() - offset));
}

void SenderComponent::updateClockDisplay (bool force)
{
    juce::String text;
    const auto target = currentTarget();

    // Frame mode redraws only when the frame counter changes, unless force is set.
    if (displayMode == 0)
    {
        const auto n = clock.frameCounter.load();
        if (! force && n == lastShownCounter)
            return;
        lastShownCounter = n;

        const auto rate = clock.getRate();
        // Drop-frame counts use 30 labels per second. Other rates use their rounded real rate.
        const auto fps = rate.dropFrame ? 30 : (int) std::lround (clock.getRealRate());
        if (n < 0 || target > lastMillisecondOfDay)
            text = "00:00:00.00";
        else
            text = juce::String::formatted ("%02d:%02d:%02d.%02d", n / (fps * 3600), (n / (fps * 60)) % 60, (n / fps) % 60, n % fps);
    }
    else
    {
        // Other modes skip the redraw while the target has moved 25 ms or less since the last
        // shown value.
        if (! force && lastShownTime.has_value() && std::abs (target - *lastShownTime) <= 25)
            return;
        lastShownTime = target;

        // A target outside one day is shown as midnight.
        const auto t = (target >= 86'400'000 || target < 0) ? 0 : (int) target;
        text = formatClock (t, (ClockMode) displayMode, clock.getRate()).c_str();
    }

    clockDisplay.getLabel().setText (text, juce::dontSendNotification);
    fullScreenWindow->getFullScreen().getClock().getLabel().setText (text, juce::dontSendNotification);
}

void SenderComponent::showAudioDeviceLost (bool lost)
{
    // Only SMPTE depends on the audio device, so other modes keep their colours.
    if (outputMode.load() == smpte)
        setClockColours (! lost && isRunning() ? 1 : 0);
}

void SenderComponent::setClockColours (int state)
{
    shownClockState = state;
    auto& fullScreen = fullScreenWindow->getFullScreen();
    fullScreen.setColourState (state);
    // State 1 (running) shows green; any other state shows light blue.
    clockDisplay.getLabel().setColour (juce::Label::textColourId, state == 1 ? juce::Colours::lightgreen : juce::Colours::lightblue);
}

//==============================================================================
std::optional<int> SenderComponent::offsetFieldMs (OffsetField field, const juce::String& text, int mode, int nominalFps)
{
    // Only the leading integer of the text counts, and text without one is refused.
    const auto value = parseLeadingInteger (text);
    if (! value.has_value())
        return std::nullopt;

    const auto v = *value;
    switch (field)
    {
        case OffsetField::hours:
            return (v >= -23 && v <= 23) ? std::optional<int> (v * 3'600'000) : std::nullopt;
        case OffsetField::minutes:
            return (v >= -59 && v <= 59) ? std::optional<int> (v * 60'000) : std::nullopt;
        case OffsetField::seconds:
            return (v >= -59 && v <= 59) ? std::optional<int> (v * 1000) : std::nullopt;
        case OffsetField::subSecond:
            // Frame mode reads frames, which must stay strictly within ±fps; 12 at 25 fps gives
            // 480 ms. Mode 1 reads hundredths, and other modes read milliseconds.
            if (mode == 0)
                return (v > -nominalFps && v < nominalFps) ? std::optional<int> ((int) std::lround (v * 1000.0 / nominalFps)) : std::nullopt;
            if (mode == 1)
                return (v >= -99 && v <= 99) ? std::optional<int> (v * 10) : std::nullopt;
            return (v >= -999 && v <= 999) ? std::optional<int> (v) : std::nullopt;
    }
    return std::nullopt;
}

bool SenderComponent::isValidArtNetAddress (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    // Exactly four parts and exactly three dots are needed, so extra, leading or trailing dots
    // fail.
    if (parts.size() != 4 || text.length() - text.removeCharacters (".").length() != 3)
        return false;

    for (auto& part : parts)
    {
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
            return false;
        if (part.length() > 1 && part[0] == '0')
            return false;
        if (part.getIntValue() > 255)
            return false;
    }
    return true;
}

void SenderComponent::rewriteOffsetFields()
{
    auto& p = settingsPanel;
    p.offsetHours.setText (juce::String::formatted ("%02d", offsetHours), juce::dontSendNotification);
    p.offsetMinutes.setText (juce::String::formatted ("%02d", offsetMinutes), juce::dontSendNotification);
    p.offsetSeconds.setText (juce::String::formatted ("%02d", offsetSeconds), juce::dontSendNotification);

    // The sub-second field is written in the unit of the current display mode. 480 ms shows as 12
    // in frame mode at 25 fps, 48 in hundredths and 480 in milliseconds.
    const auto fps = clock.getRate().fps;
    juce::String sub;
    if (displayMode == 0)
        sub = juce::String::formatted ("%02d", (int) std::lround (fps * offsetSubSecondMs / 1000.0));
    else if (displayMode == 1)
        sub = juce::String::formatted ("%02d", (int) std::lround (offsetSubSecondMs / 10.0));
    else
        sub = juce::String::formatted ("%03d", offsetSubSecondMs);
    p.offsetSubSecond.setText (sub, juce::dontSendNotification);
}

void SenderComponent::showAddressAgain()
{
    settingsPanel.addressLabel.setText (artNetDestination, juce::dontSendNotification);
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
        if (isValidArtNetAddress (p.addressLabel.getText()))
        {
            artNetDestination = p.addressLabel.getText();
            artNetSender.setDestination (artNetDestination);
        }
        // The field is always rewritten from the stored address, so text that was refused reverts.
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

        // A refused value keeps the old part, but the offset is still rebuilt and the fields are
        // rewritten, which restores the field's text.
        if (const auto ms = offsetFieldMs (kind, field->getText(), displayMode, clock.getRate().fps))
        {
            switch (kind)
            {
                case OffsetField::hours:
                    offsetHours = *ms / 3'600'000;
                    break;
                case OffsetField::minutes:
                    offsetMinutes = *ms / 60'000;
                    break;
                case OffsetField::seconds:
                    offsetSeconds = *ms / 1000;
                    break;
                case OffsetField::subSecond:
                    offsetSubSecondMs = *ms;
                    break;
            }
        }

        const auto oldOffset = offset;
        offset = offsetSubSecondMs + offsetHours * 3'600'000 + offsetMinutes * 60'000 + offsetSeconds * 1000;
        // Subtracting the old offset keeps the input time unchanged, and the new offset is added
        // back. With target 10,000, old offset 2,000 and new offset 3,000, the clock moves to
        // 11,000.
        syncToInput ((int) (currentTarget() - oldOffset));
        rewriteOffsetFields();
        return;
    }
}

void SenderComponent::rename (const juce::String& newName)
{
    // Routings find their output by name, so they are renamed while the old name can still match.
    if (board != nullptr && board->owner != nullptr)
        for (auto* routing : board->owner->getRoutingsComponent().routings)
            if (routing->outputName == name)
                routing->setOutputName (newName);

    name = newName;
    {
        // This takes the full lock, so the sender thread's try-lock sees either the old name or
        // the new one.
        const juce::SpinLock::ScopedLockType lock (nameLock);
        threadName = newName;
    }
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
    box.clear (juce::dontSendNotification);

    if (audioDeviceManager != nullptr)
        if (auto* device = audioDeviceManager->getCurrentAudioDevice())
        {
            // Item ids count the active channels only: the LTC encoder's
            // channel is an index among the device's active outputs.
            const auto names = device->getOutputChannelNames();
            const auto active = device->getActiveOutputChannels();
            int activeIndex = 0;
            // If outputs 0–3 have only 1 and 3 active, those get ids 1 and 2.
            for (int i = 0; i < names.size(); ++i)
                if (active[i])
                    box.addItem (names[i], ++activeIndex);
        }

    // The stored channel is selected again only if the new device still has that many active
    // outputs.
    if (box.indexOfItemId (audioOutputChannel + 1) >= 0)
        box.setSelectedId (audioOutputChannel + 1, juce::dontSendNotification);
}

void SenderComponent::refreshMidiOutputBox()
{
    auto& box = settingsPanel.midiOutputBox;
    const auto devices = mtcSender.getAvailableDevices();
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < devices.size(); ++i)
    {
        // Ids are list position + 1; the item whose name matches the remembered port is selected.
        box.addItem (devices[i].name, i + 1);
        if (devices[i].name == midiOutputName)
            box.setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void SenderComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAudioOutputBox();
    // A device change re-places the clock, which gives the LTC encoder a fresh start time and
    // frame.
    syncToInput ((int) (currentTarget() - offset));
}

void SenderComponent::timerCallback()
{
    refresh (false);
}

void SenderComponent::refresh (bool runningPeriod)
{
    const auto now = TimeSource::millisecondCounter();
    // While stopped, every one-second tick checks the list. While running, a check happens only
    // after 4,016 ms.
    if (! runningPeriod || now - lastRunningMidiListCheck >= runningMidiListPeriodMs)
    {
        lastRunningMidiListCheck = now;
        // A changed device count is acted on at the second check that sees it.
        const auto count = mtcSender.getAvailableDevices().size();
        // Only a change in the number of devices is noticed, not a renamed port.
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

    // A stopped clock does not advance, so its display is left as it is.
    if (isRunning())
        updateClockDisplay (false);

    // Only the live codec's log rows are flushed.
    switch (outputMode.load())
    {
        case smpte:
            ltcSender.flushLog();
            break;
        case midi:
            mtcSender.flushLog();
            break;
        case artNet:
            artNetSender.flushLog();
            break;
        default:
            break;
    }
}

//==============================================================================
void SenderComponent::paint (juce::Graphics& g)
{
    g.fillAll (cardColour);
    g.setColour (cardFaceColour);
    // The lighter face is inset 4 px with 10 px corners, leaving a dark rim.
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 10.0f);
}

void SenderComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    infinityButton.setBounds (25, 25, 49, 35);
    // The mode bar is centred: SMPTE starts at w/2 − 115 and settings ends at w/2 + 135. The
    // settings panel below spans the same x range from y 60, which is why the edges join while it
    // is open.
    smpteButton.setBounds (w / 2 - 115, 25, 50, 35);
    midiButton.setBounds (w / 2 - 64, 25, 48, 35);
    artNetButton.setBounds (w / 2 - 15, 25, 50, 35);
    extButton.setBounds (w / 2 + 36, 25, 49, 35);
    settingsButton.setBounds (w / 2 + 86, 25, 49, 35);
    deleteButton.setBounds (w - 50, 20, 30, 30);
    clockDisplay.setBounds (w / 2 - 150, h / 2 - 25, 300, 50);
    rateLabel.setBounds (w / 2 - 50, h / 2 + 19, 100, 20);
    settingsPanel.setBounds (w / 2 - 115, 60, 250, 140);
    nameLabel.setBounds (50, h - 60, w - 100, 24);
    fullScreenButton.setBounds (w - 50, h - 50, 25, 25);
}
