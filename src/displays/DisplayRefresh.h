#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/DisplayTicker.h"

// Runs a display's refresh while it is started: on every vertical blank of the
// window its component is shown in, or, while the component is in no window,
// from the shared DisplayTicker (or not at all, for an owner that keeps its own
// timer for that case: it is refreshed once when it leaves a window, so that it
// sees it is no longer on a vertical blank). The framework already wakes the message thread at
// each vertical blank to paint, so a refresh there costs no wake of its own and
// its new text is painted in that same blank. Message thread only.
class DisplayRefresh : private DisplayTicker::Client,
                       private juce::ComponentListener
{
public:
    DisplayRefresh (juce::Component& owner, std::function<void()> refresh, bool tickerOutsideWindows = true);
    ~DisplayRefresh() override;

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }
    // True while the refresh follows a window's vertical blank.
    bool isOnVerticalBlank() const noexcept { return attachment != nullptr; }

private:
    void displayTick() override { refresh(); }
    void componentParentHierarchyChanged (juce::Component&) override;
    void follow();
    void onVerticalBlank();
    void letGoOfAttachment();

    juce::Component& owner;
    const std::function<void()> refresh;
    const bool tickerOutsideWindows;
    juce::SharedResourcePointer<DisplayTicker> ticker;
    std::unique_ptr<juce::VBlankAttachment> attachment;
    // An attachment let go of from inside its own callback lives until the
    // callback has returned.
    std::vector<std::unique_ptr<juce::VBlankAttachment>> retired;
    bool running = false;
    bool refreshing = false;
};
