#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/DisplayRefresh.h"
#include "modules/NamedModule.h"

class BaseComponent;
class FullScreenWindow;
class RoutingsComponent;

// The internal timecode source: keeps a time of its own, runs it forward on
// the millisecond counter, and feeds the senders it is routed to.
class GeneratorComponent : public juce::Component,
                           public juce::Button::Listener,
                           public juce::Timer,
                           public juce::Label::Listener,
                           public InputModule
{
public:
    GeneratorComponent (BaseComponent* board, const juce::String& name, int startMs, int timeMs, int displayMode);
    ~GeneratorComponent() override;

    juce::String getModuleName() const override { return name; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    // Without force nothing happens while the time is within 25 ms of the time last shown.
    void updateDisplay (bool force);
    void setRunningLook (bool running);

    // The transport, as the buttons, remote control and commands all drive it.
    // Play and pause do nothing when the generator already is in that state.
    void play();
    void pause();
    void stop();
    void back();
    void setTimeOfDay (bool on);
    bool isPlaying() const noexcept { return inputState == running; }

    // Sets the time from outside (OSC); the caller refreshes the display and pushes.
    void setTimeMs (int timeMs) noexcept
    {
        advance();
        inputTimeMs = timeMs;
    }

    // While running, inputTimeMs is brought up to date on every tick; between
    // ticks the time is counted up to now when asked.
    int currentTimeMs() const override;
    int getStartMs() const noexcept { return startMs; }
    int getDisplayMode() const noexcept { return displayMode; }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreenWindow; }

    // The routing sweeps over the owner's routing list.
    void pushSweep();
    void startSweep();
    void releaseSweep();

    BaseComponent* board = nullptr;
    juce::String name;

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
    RoutingsComponent* routingList() const;
    void enterRunning();
    void enterStopped();
    void advance() noexcept;
    int nextRunningTickMs() const noexcept;

    int startMs = 0;
    int displayMode = 0;
    int hours = 0, minutes = 0, seconds = 0, subSecond = 0;
    int lastShownTime = 0;
    juce::uint32 lastCounter = 0;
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
