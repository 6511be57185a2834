#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/LogComponent.h"

// The "Logs" window. It never owns the log view; the workspace engine does.
class LogWindow : public juce::DocumentWindow,
                  public juce::KeyListener
{
public:
    explicit LogWindow (LogComponent& content);
    ~LogWindow() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    // The window's own key handling stays as the framework has it.
    using juce::DocumentWindow::keyPressed;
    void visibilityChanged() override;

    // Puts the window on the desktop the first time, then shows it in front.
    void show();

    // Whether the window is on screen; the workspace timer refreshes the table only then.
    bool windowVisible = false;

private:
    LogComponent& logComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogWindow)
};
