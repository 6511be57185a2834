/*
 * Wraps the full-screen view in a window that owns it through a unique_ptr but gives it to the
 * framework as non-owned content. The window stays off the desktop until it is first shown where a
 * display exists. showOnDisplay places it over a given display's whole area.
 */
#include "displays/FullScreenWindow.h"

namespace
{
bool anyDisplayExists()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
} // namespace

FullScreenWindow::FullScreenWindow (const juce::String& name, juce::Colour backgroundColour)
    : DocumentWindow (name, backgroundColour, DocumentWindow::allButtons, false)
{
    // The window listens to its own keys, so keyPressed below gets Escape; the destructor removes
    // the listener.
    addKeyListener (this);
    juce::Logger::writeToLog ("Create FS 01");

    fullScreen = std::make_unique<FullScreen>();
    fullScreen->setSize (FullScreen::defaultWidth, FullScreen::defaultHeight);
    setContentNonOwned (fullScreen.get(), false);

    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (FullScreen::defaultWidth, FullScreen::defaultHeight);

    juce::Logger::writeToLog ("Create FS 02");
}

FullScreenWindow::~FullScreenWindow()
{
    removeKeyListener (this);
    // Runs before the fullScreen member is destroyed, so the window never holds content that no
    // longer exists.
    clearContentComponent();
}

void FullScreenWindow::showName (const juce::String& name)
{
    setName (name);
    fullScreen->getNameLabel().setText (name, juce::dontSendNotification);
}

void FullScreenWindow::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible && ! isOnDesktop() && anyDisplayExists())
        addToDesktop();

    DocumentWindow::setVisible (shouldBeVisible);
}

void FullScreenWindow::resized()
{
    DocumentWindow::resized();

    // The content covers the window even where a title bar or border of the
    // framework's own would otherwise take room.
    if (fullScreen != nullptr)
        fullScreen->setBounds (getLocalBounds());
}

void FullScreenWindow::closeButtonPressed()
{
    setVisible (false);
}

bool FullScreenWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (isFullScreen())
            setFullScreen (false);
        else
            setVisible (false);
    }

    return true;
}

void showOnDisplay (FullScreenWindow& window, int displayIndex)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;

    // A negative index names no display; taking it would open a window of
    // no size.
    if (juce::isPositiveAndBelow (displayIndex, displays.size()))
    {
        window.setBounds (displays.getReference (displayIndex).totalArea);
        window.setVisible (true);
        window.setFullScreen (true);
        window.toFront (true);
    }

    // Runs even for an unknown display, so the content matches whatever bounds the window has.
    window.resized();
    window.getFullScreen().resized();
}
