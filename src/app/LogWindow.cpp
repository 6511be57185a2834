/*
 * Shows a LogComponent it does not own and hides, rather than closes, on its close button or
 * Escape. It keeps windowVisible in step with its visibility and refreshes the log and scrolls to
 * its end each time it appears.
 */
#include "LogWindow.h"

LogWindow::LogWindow (LogComponent& content)
    : DocumentWindow ("Logs", juce::Colour (0xff282828), DocumentWindow::closeButton, false)
    , logComponent (content)
{
    setUsingNativeTitleBar (true);
    // False keeps the window from taking the content's size; setSize below decides it.
    setContentNonOwned (&logComponent, false);
    setResizable (true, true);
    setResizeLimits (800, 300, 10000, 10000);
    setSize (800, 600);
    addKeyListener (this);
}

LogWindow::~LogWindow()
{
    removeKeyListener (this);
    // Detaches the borrowed view so the window does not keep a pointer to it.
    clearContentComponent();
}

void LogWindow::closeButtonPressed()
{
    setVisible (false);
}

bool LogWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    return false;
}

void LogWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();
    // Updated on hiding as well as showing, so the flag is false while the window is off screen.
    windowVisible = isVisible();

    if (windowVisible)
    {
        logComponent.refresh (false);
        logComponent.scrollToEnd();
    }
}

void LogWindow::show()
{
    if (! isOnDesktop())
        addToDesktop();

    setVisible (true);
    toFront (true);
}
