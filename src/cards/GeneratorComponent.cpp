/*
 * Shows one generator input as a card: four time fields, transport and display-mode buttons, a
 * fading caption naming the sub-second unit, and a full-screen window that mirrors the time.
 * Button clicks only ask the input to act. The card follows the input's state through
 * generatorTransportChanged, which switches between the running and stopped look and timer rates.
 * One timer fades the caption and, while the input plays, advances it and refreshes the display.
 * That timer is stopped whenever runningRefresh reports the vertical blank. Edits in the time
 * fields set the input's start time.
 */
#include "GeneratorComponent.h"

#include "cards/BaseComponent.h"
#include "cards/BoardHost.h"
#include "cards/SenderComponent.h"
#include "core/TextParsing.h"
#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "displays/Icons.h"

namespace
{
const juce::Colour cardColour { 0xff282828 };
const juce::Colour captionColour { 0xff787878 };
const juce::Colour cardFaceColour { 0xff303030 };
const juce::Colour fullScreenBackground { 0xff282828 };

// Time fields are drawn white while they can be edited and green while the generator runs.
const juce::Colour stoppedTextColour { 0xffdcdcdc };
const juce::Colour runningTextColour { 0xff90ee90 };

// The caption fades from grey 121 down to 45 in steps of 2, which takes 38 steps.
constexpr int captionStartGrey = 121;
constexpr int captionEndGrey = 45;
// fadeMarker picks the fade pace: idle and fast fade step at every tick (both below 101), while
// running steps only once runningFadeEveryMs has passed.
constexpr int markerIdle = 1;
constexpr int markerFastFade = 25;
constexpr int markerRunning = 1000;
// A start ticks at once; later running ticks come with the window's vertical
// blank, or outside a window when the display is due (the time has moved past
// the refresh tolerance) or the caption's next fade step is: the message
// thread never wakes every millisecond for a running generator.
constexpr int runningPeriodMs = 1;
constexpr int stoppedPeriodMs = 1000;
constexpr int fastFadePeriodMs = 40;
constexpr int runningFadeEveryMs = 40;
constexpr int refreshToleranceMs = 25;
// 23:59:59.999.
constexpr int lastMillisecondOfDay = 86'399'999;

juce::String twoDigits (int v)
{
    return juce::String::formatted ("%02d", v);
}

void setIcons (juce::DrawableButton& button, Icons::Kind kind)
{
    auto normal = Icons::drawable (kind, Icons::normalOverlay);
    auto over = Icons::drawable (kind, Icons::overOverlay);
    auto down = Icons::drawable (kind, Icons::downOverlay);
    auto on = Icons::drawable (kind, juce::Colours::lightgreen);
    // The toggled images are light green, so the play and clock toggles show their on state; no
    // disabled image is given.
    button.setImages (normal.get(), over.get(), down.get(), nullptr, on.get(), on.get(), on.get());
}

} // namespace

GeneratorComponent::GeneratorComponent (BaseComponent* boardToUse, GeneratorInput& inputToShow)
    : board (boardToUse)
    , input (inputToShow)
{
    juce::Logger::writeToLog ("func_120");

    // A stored mode outside 0 to 2 is clamped and written back, so the input and the card agree.
    displayMode = juce::jlimit (0, 2, input.getDisplayMode());
    input.setDisplayMode (displayMode);

    setIcons (backButton, Icons::Kind::back);
    setIcons (stopButton, Icons::Kind::stop);
    setIcons (playPauseButton, Icons::Kind::play);
    setIcons (clockButton, Icons::Kind::clock);
    setIcons (formatButton, Icons::Kind::format);
    setIcons (fullScreenButton, Icons::Kind::fullScreen);
    playPauseButton.setClickingTogglesState (true);
    clockButton.setClickingTogglesState (true);

    for (auto* b : { &backButton, &stopButton, &playPauseButton, &clockButton, &formatButton, &fullScreenButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    for (auto* field : { &hoursField, &minutesField, &secondsField, &subSecondField })
    {
        field->setFont (juce::Font (44.0f, juce::Font::bold));
        field->setJustificationType (juce::Justification::centred);
        // Fields open for editing on a single or a double click, and losing focus keeps the typed
        // text.
        field->setEditable (true, true, false);
        field->addListener (this);
        addAndMakeVisible (*field);
    }

    for (auto* separator : { &separator1, &separator2, &separator3 })
    {
        separator->setFont (juce::Font (44.0f, juce::Font::bold));
        separator->setJustificationType (juce::Justification::centred);
        separator->setInterceptsMouseClicks (false, false);
        separator->setBorderSize ({});
        addAndMakeVisible (*separator);
    }
    separator1.setText (":", juce::dontSendNotification);
    separator2.setText (":", juce::dontSendNotification);
    separator3.setText (".", juce::dontSendNotification);

    caption.setFont (13.0f);
    caption.setColour (juce::Label::textColourId, captionColour);
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);

    const auto name = input.getModuleName();
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    // The name opens for editing on a double click only.
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    fullScreenWindow = std::make_unique<FullScreenWindow> (name, fullScreenBackground);
    fullScreenWindow->getFullScreen().getNameLabel().setText (name, juce::dontSendNotification);
    // A generator added after the operator chose a colour mode shows it too.
    if (board != nullptr && board->owner != nullptr)
        fullScreenWindow->getFullScreen().setColourMode (board->owner->getFullScreenColorMode());

    captionGreyLevel = captionStartGrey;
    fadeMarker = markerIdle;
    caption.setText (displayMode == 0 ? "mmm" : displayMode == 1 ? "mm"
                                                                 : "",
                     juce::dontSendNotification);
    separator3.setVisible (displayMode != 2);
    subSecondField.setVisible (displayMode != 2);

    setRunningLook (false);

    // Modes 0 and 1 have a caption to fade and fade it every 40 ms, about 1.5 s in all; mode 2
    // shows no caption and ticks once a second.
    if (displayMode <= 1)
    {
        fadeMarker = markerFastFade;
        startTimer (fastFadePeriodMs);
    }
    else
    {
        startTimer (stoppedPeriodMs);
    }

    updateDisplay (true);
    input.pushOutputs();
    // The listener is added only after the first forced display and pushOutputs.
    input.addListener (this);
    // A generator the workspace ran before its card existed is shown running.
    if (input.isPlaying())
        generatorTransportChanged (input);

    setSize (350, 322);
    juce::Logger::writeToLog ("func_120");
}

GeneratorComponent::~GeneratorComponent()
{
    // The listener is removed first, so no transport callback reaches a card that is being
    // destroyed.
    input.removeListener (this);
    runningRefresh.stop();
    stopTimer();
}

//==============================================================================
void GeneratorComponent::timerCallback()
{
    const auto now = TimeSource::millisecondCounter();

    if (captionGreyLevel > captionEndGrey)
    {
        // Example: running with the last step 30 ms ago waits; at 40 ms the grey drops by 2 and
        // the step time is taken again.
        const bool fadeNow = fadeMarker < 101 || (fadeMarker == markerRunning && now - lastFadeStep >= (juce::uint32) runningFadeEveryMs);
        if (fadeNow)
        {
            if (fadeMarker == markerRunning)
                lastFadeStep = now;

            captionGreyLevel -= 2;
            const auto grey = (juce::uint8) captionGreyLevel;
            caption.setColour (juce::Label::textColourId, juce::Colour (grey, grey, grey));
        }
    }
    else if (fadeMarker == markerFastFade)
    {
        // Once the fast fade has finished, the card falls back to the idle marker and a one-second
        // tick.
        fadeMarker = markerIdle;
        startTimer (stoppedPeriodMs);
    }

    if (input.isPlaying())
    {
        // While playing, each tick moves the input on before the display is checked against the
        // tolerance.
        input.advance();
        updateDisplay (false);

        // Checked first: stopping takes the framework's timer lock, at every blank.
        if (runningRefresh.isOnVerticalBlank())
        {
            if (isTimerRunning())
                stopTimer();
        }
        else
            startTimer (nextRunningTickMs());
    }
    else if (captionGreyLevel <= captionEndGrey)
    {
        // Stopped with the caption faded: nothing changes until the next start
        // or display-mode click, each of which starts the timer again.
        stopTimer();
    }
}

void GeneratorComponent::setTimeMs (int timeMs)
{
    input.locate (timeMs);
}

int GeneratorComponent::nextRunningTickMs() const noexcept
{
    // The display refreshes once the time is more than the tolerance away from the time shown.
    int due = refreshToleranceMs + 1 - std::abs (input.getClock().getPositionMs() - lastShownTime);

    if (captionGreyLevel > captionEndGrey && fadeMarker == markerRunning)
        due = std::min (due, runningFadeEveryMs - (int) (TimeSource::millisecondCounter() - lastFadeStep));

    return juce::jlimit (runningPeriodMs, refreshToleranceMs + 1, due);
}

void GeneratorComponent::updateDisplay (bool force)
{
    const auto positionMs = input.getClock().getPositionMs();
    // Unforced refreshes are skipped while the shown time is within 25 ms of the clock.
    if (! force && std::abs (positionMs - lastShownTime) <= refreshToleranceMs)
        return;

    lastShownTime = positionMs;

    // Past the last millisecond of a day the display shows zeros; the time itself keeps counting.
    const auto t = positionMs > lastMillisecondOfDay || positionMs < 0 ? 0 : positionMs;
    // Example: 3 723 456 ms gives hours 1, minutes 2 (62 % 60), seconds 3 (3723 % 60) and
    // sub-second 456.
    hours = t / 3'600'000;
    minutes = (t / 60'000) % 60;
    seconds = (t / 1000) % 60;
    subSecond = t % 1000;

    hoursField.setText (twoDigits (hours), juce::dontSendNotification);
    minutesField.setText (twoDigits (minutes), juce::dontSendNotification);
    secondsField.setText (twoDigits (seconds), juce::dontSendNotification);

    if (displayMode == 0)
        subSecondField.setText (juce::String::formatted ("%03d", subSecond), juce::dontSendNotification);
    else if (displayMode == 1)
        subSecondField.setText (twoDigits (subSecond / 10), juce::dontSendNotification);

    // The generator's modes show milliseconds, hundredths or whole seconds.
    const ClockMode fullScreenForm[] = { ClockMode::milliseconds, ClockMode::hundredths, ClockMode::seconds };
    // displayMode stays within 0 to 2, so the index is always in range; the clock text is built
    // from the clamped time t.
    fullScreenWindow->getFullScreen().getClock().getLabel().setText (formatClock (t, fullScreenForm[displayMode], fps25).c_str(),
                                                                     juce::dontSendNotification);
}

void GeneratorComponent::setRunningLook (bool isRunning)
{
    runningLook = isRunning;

    for (auto* field : { &hoursField, &minutesField, &secondsField, &subSecondField })
    {
        if (isRunning)
            field->hideEditor (true);
        field->setEditable (! isRunning, ! isRunning, false);
    }

    const auto colour = isRunning ? runningTextColour : stoppedTextColour;
    for (auto* label : { &hoursField, &minutesField, &secondsField, &subSecondField, &separator1, &separator2, &separator3 })
        label->setColour (juce::Label::textColourId, colour);

    // The full-screen window gets state 1 while running and 0 while stopped.
    fullScreenWindow->getFullScreen().setColourState (isRunning ? 1 : 0);
}

//==============================================================================
void GeneratorComponent::enterRunning()
{
    // A 1 ms timer makes the first running tick come at once; the caption fade switches to one
    // step per runningFadeEveryMs.
    fadeMarker = markerRunning;
    lastFadeStep = TimeSource::millisecondCounter();
    startTimer (runningPeriodMs);
    runningRefresh.start();
    setRunningLook (true);
}

void GeneratorComponent::enterStopped()
{
    // Only timing changes here; the caller resets the look with setRunningLook first.
    fadeMarker = markerIdle;
    runningRefresh.stop();
    startTimer (stoppedPeriodMs);
}

void GeneratorComponent::play()
{
    input.play();
}

void GeneratorComponent::pause()
{
    input.pause();
}

void GeneratorComponent::stop()
{
    input.stop();
}

void GeneratorComponent::back()
{
    input.back();
}

void GeneratorComponent::setTimeOfDay (bool on)
{
    input.setTimeOfDay (on);
}

void GeneratorComponent::generatorTransportChanged (GeneratorInput&)
{
    const bool running = input.isPlaying();
    // Toggle states are set without notification, so buttonClicked does not send the request back
    // to the input.
    playPauseButton.setToggleState (running, juce::dontSendNotification);
    clockButton.setToggleState (input.isRunningTimeOfDay(), juce::dontSendNotification);

    // Repeated running notifications do not restart the timer, because enterRunning runs only when
    // the card does not yet show the running look.
    if (running && ! runningLook)
        enterRunning();
    else if (! running)
    {
        setRunningLook (false);
        enterStopped();
    }
    updateDisplay (true);
}

void GeneratorComponent::buttonClicked (juce::Button* button)
{
    // The toggles have already flipped when a click arrives: their new state is the request.
    if (button == &playPauseButton)
    {
        if (playPauseButton.getToggleState())
            play();
        else
            pause();
    }
    else if (button == &clockButton)
        setTimeOfDay (clockButton.getToggleState());
    else if (button == &stopButton)
        stop();
    else if (button == &backButton)
        back();
    else if (button == &formatButton)
    {
        // The mode cycles 0, 1, 2, 0.
        displayMode = displayMode < 2 ? displayMode + 1 : 0;
        input.setDisplayMode (displayMode);
        separator3.setVisible (displayMode != 2);
        subSecondField.setVisible (displayMode != 2);
        updateDisplay (true);
        caption.setText (displayMode == 0 ? "mmm" : displayMode == 1 ? "mm"
                                                                     : "",
                         juce::dontSendNotification);
        // The caption starts its fade again from the start grey. A fast fade is restarted only
        // from idle; while running, the running marker keeps fading it every 40 ms.
        captionGreyLevel = captionStartGrey;
        caption.setColour (juce::Label::textColourId, captionColour);
        if (displayMode <= 1 && fadeMarker == markerIdle)
        {
            fadeMarker = markerFastFade;
            startTimer (fastFadePeriodMs);
        }
        // Field positions and the sub-second width depend on the mode.
        resized();
    }
    else if (button == &fullScreenButton)
    {
        fullScreenWindow->setVisible (true);
        fullScreenWindow->toFront (true);
    }
}

void GeneratorComponent::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
    {
        input.rename (nameLabel.getText());
        // The full-screen window shows the name read back from the input, not the typed text.
        fullScreenWindow->showName (input.getModuleName());
        return;
    }

    const auto value = parseLeadingInteger (label->getText());
    bool accepted = false;

    // A value is kept only when it is in range for its field. Typing 75 into minutes is rejected.
    // Mode 1 takes hundredths, so 45 stores 450 ms. In mode 2 no branch accepts a sub-second
    // value.
    if (value.has_value() && *value >= 0)
    {
        const auto v = *value;
        if (label == &hoursField && v <= 23)
            hours = v, accepted = true;
        else if (label == &minutesField && v <= 59)
            minutes = v, accepted = true;
        else if (label == &secondsField && v <= 59)
            seconds = v, accepted = true;
        else if (label == &subSecondField && displayMode == 0 && v <= 999)
            subSecond = v, accepted = true;
        else if (label == &subSecondField && displayMode == 1 && v <= 99)
            subSecond = v * 10, accepted = true;
    }

    // Every field is rewritten from the stored parts, so rejected text is replaced by the previous
    // value.
    hoursField.setText (twoDigits (hours), juce::dontSendNotification);
    minutesField.setText (twoDigits (minutes), juce::dontSendNotification);
    secondsField.setText (twoDigits (seconds), juce::dontSendNotification);
    subSecondField.setText (displayMode == 0 ? juce::String::formatted ("%03d", subSecond)
                                             : twoDigits ((int) std::lround (subSecond / 10.0)),
                            juce::dontSendNotification);

    if (accepted)
    {
        // Example: 01:02:03.456 sets a start of 3 723 456 ms; a rejected edit leaves the start
        // time unchanged.
        input.setStartMs (hours * 3'600'000 + minutes * 60'000 + seconds * 1000 + subSecond);
    }
}

//==============================================================================
void GeneratorComponent::paint (juce::Graphics& g)
{
    g.fillAll (cardColour);
    g.setColour (cardFaceColour);
    g.fillRoundedRectangle (getLocalBounds().reduced (4).toFloat(), 10.0f);
}

void GeneratorComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The four transport buttons form a 200-pixel row centred on the card.
    backButton.setBounds (w / 2 - 100, 25, 50, 35);
    stopButton.setBounds (w / 2 - 49, 25, 49, 35);
    playPauseButton.setBounds (w / 2 + 1, 25, 49, 35);
    clockButton.setBounds (w / 2 + 51, 25, 49, 35);
    formatButton.setBounds (w / 2 - 18, 127, 38, 12);

    // Wider sub-second fields shift the row left: with a width of 350, mode 0 gives b 75, so the
    // hours field starts at x 14.
    const auto b = displayMode == 0 ? w / 2 - 100 : displayMode == 1 ? w / 2 - 87
                                                                     : w / 2 - 50;
    const auto y = h / 2 - 25;
    hoursField.setBounds (b - 61, y, 70, 50);
    minutesField.setBounds (b + 14, y, 70, 50);
    secondsField.setBounds (b + 89, y, 70, 50);
    subSecondField.setBounds (b + 164, y, displayMode == 0 ? 100 : 70, 50);
    separator1.setBounds (b - 3, y, 20, 50);
    separator2.setBounds (b + 75 - 3, y, 20, 50);
    separator3.setBounds (b + 150 - 3, y, 20, 50);

    nameLabel.setBounds (50, h - 60, w - 100, 24);
    // The caption sits just above the sub-second field, 2 pixels further left in mode 0.
    caption.setBounds (displayMode == 0 ? 268 : 270, 120, 38, 15);
    fullScreenButton.setBounds (w - 50, h - 50, 25, 25);
}
