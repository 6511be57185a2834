#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/FullScreen.h"

// The window every module owns to show its time on a stage or control-room
// display. It is created hidden with its module and reaches the desktop only
// when first shown, so that modules (and their tests) can be built where no
// display exists.
class FullScreenWindow : public juce::DocumentWindow,
                         public juce::KeyListener
{
public:
    static constexpr int minimumWidth = 300;
    static constexpr int minimumHeight = 200;
    static constexpr int maximumWidth = 1'000'000;
    static constexpr int maximumHeight = 100'000;

    FullScreenWindow (const juce::String& name, juce::Colour backgroundColour);
    ~FullScreenWindow() override;

    // Adds the window to the desktop on the first show when a display exists.
    void setVisible (bool shouldBeVisible) override;

    void resized() override;
    void closeButtonPressed() override;

    using juce::DocumentWindow::keyPressed;
    // Consumes every key: Escape leaves full-screen mode, or hides the window
    // when it is not full screen.
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    FullScreen& getFullScreen() noexcept { return *fullScreen; }

    // The module's name, on the window and in its content.
    void showName (const juce::String& name);

private:
    std::unique_ptr<FullScreen> fullScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreenWindow)
};

// Opens the window full screen on display `displayIndex` (0 the main display,
// 1 the second) when that display exists; lays it out again in every case.
void showOnDisplay (FullScreenWindow& window, int displayIndex);
