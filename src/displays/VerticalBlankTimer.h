#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/DisplayRefresh.h"

// A periodic job of a component that rides the vertical blank of the window
// the component is in: the callback runs at the first blank at least a period
// after the last run (less half a blank, so a period that is a whole number
// of blanks keeps its count). The framework wakes the message thread at every
// blank anyway, so such a job costs no wake of its own. In no window it runs
// on a plain timer. Message thread only.
class VerticalBlankTimer : private juce::Timer
{
public:
    VerticalBlankTimer (juce::Component& owner, std::function<void()> callback);
    ~VerticalBlankTimer() override;

    void startTimer (int periodMs);
    void stopTimer();
    bool isTimerRunning() const noexcept { return periodMs > 0; }
    int getTimerInterval() const noexcept { return periodMs; }
    bool isOnVerticalBlank() const noexcept { return blank.isOnVerticalBlank(); }

private:
    void timerCallback() override;
    void onBlank();
    void run();

    const std::function<void()> callback;
    DisplayRefresh blank;
    int periodMs = 0;
    juce::uint32 lastRunMs = 0;
};
