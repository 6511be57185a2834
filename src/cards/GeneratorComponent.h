#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/DisplayRefresh.h"
#include "model/GeneratorInput.h"

class BaseComponent;
class FullScreenWindow;

// The internal timecode source's card. The generator itself (its transport
// and what it tells the outputs routed from it) is a GeneratorInput; the card
// shows it and forwards clicks, remote commands and edits to it.
class GeneratorComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::Timer,
                           public juce::Label::Listener,
                           private GeneratorInput::Listener
{
public:
    // A view over `input`, which the workspace owns and which outlives the card.
    GeneratorComponent (BaseComponent* board, GeneratorInput& input);
    ~GeneratorComponent() override;

    GeneratorInput& getInput() noexcept { return input; }
    const GeneratorInput& getInput() const noexcept { return input; }
    juce::String getModuleName() const { return input.getModuleName(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    // Without force nothing happens while the time is within 25 ms of the time last shown.
    void updateDisplay (bool force);
    void setRunningLook (bool running);

    // The transport, as the buttons and commands drive it (remote commands go
    // to the generator itself; the card hears of them like of its own).
    // Play and pause do nothing when the generator already is in that state.
    void play();
    void pause();
    void stop();
    void back();
    void setTimeOfDay (bool on);
    bool isPlaying() const noexcept { return input.isPlaying(); }

    // Sets the time and sends the outputs there.
    void setTimeMs (int timeMs);

    // While running, the position is brought up to date on every tick;
    // between ticks the time is counted up to now when asked.
    int getInputState() const { return input.getInputState(); }
    int getInputTimeMs() const { return input.getInputTimeMs(); }
    int currentTimeMs() const { return input.currentTimeMs(); }
    int getStartMs() const noexcept { return input.getClock().getStartMs(); }
    const GeneratorClock& getClock() const noexcept { return input.getClock(); }
    int getDisplayMode() const noexcept { return displayMode; }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreenWindow; }

    BaseComponent* board = nullptr;

    juce::DrawableButton backButton { "back", juce::DrawableButton::ImageFitted };
    juce::DrawableButton stopButton { "stop", juce::DrawableButton::ImageFitted };
    juce::DrawableButton playPauseButton { "play", juce::DrawableButton::ImageFitted };
    juce::DrawableButton clockButton { "clock", juce::DrawableButton::ImageFitted };
    juce::DrawableButton formatButton { "format", juce::DrawableButton::ImageFitted };
    juce::DrawableButton fullScreenButton { "fullscreen", juce::DrawableButton::ImageFitted };

    juce::Label hoursField, minutesField, secondsField, subSecondField;
    juce::Label separator1, separator2, separator3;
    juce::Label caption;
    juce::Label nameLabel;

private:
    void generatorTransportChanged (GeneratorInput&) override;
    void enterRunning();
    void enterStopped();
    int nextRunningTickMs() const noexcept;

    GeneratorInput& input;
    int displayMode = 0;
    int hours = 0, minutes = 0, seconds = 0, subSecond = 0;
    int lastShownTime = 0;
    bool runningLook = false;
    int captionGreyLevel = 121;
    int fadeMarker = 1;
    // Millisecond counter at the last caption fade step while running.
    juce::uint32 lastFadeStep = 0;

    std::unique_ptr<FullScreenWindow> fullScreenWindow;

    // In a window, a running generator's ticks come with the window's vertical
    // blank (the display is then painted in that same blank) and its own timer
    // rests; in no window the timer wakes when the display is due.
    DisplayRefresh runningRefresh { *this, [this]
                                    { timerCallback(); },
                                    false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorComponent)
};
