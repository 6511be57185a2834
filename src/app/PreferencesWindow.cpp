/*
 * Holds a Preferences page as a member inside an always-on-top window. The window hides on its
 * close button or Escape and passes its visibility to the page, so polling pages run only while it
 * is on screen.
 */
#include "PreferencesWindow.h"

namespace
{
const juce::Colour windowBackground { 0xff282828 };
}

PreferencesWindow::PreferencesWindow (TopComponent* owner, juce::AudioDeviceManager& devices, const juce::File& userFolder)
    : DocumentWindow ("Preferences", windowBackground, DocumentWindow::closeButton, false)
    , preferences (owner, devices, userFolder)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    // The size is set first because passing true to setContentNonOwned makes the window take on
    // the content's 600 by 440.
    preferences.setSize (width, height);
    setContentNonOwned (&preferences, true);
    addKeyListener (this);
}

PreferencesWindow::~PreferencesWindow()
{
    removeKeyListener (this);
    // The page is a member, not owned content, so it is detached here before the members are
    // destroyed.
    clearContentComponent();
}

void PreferencesWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();
    preferences.setWindowShowing (isVisible());
}

void PreferencesWindow::closeButtonPressed()
{
    setVisible (false);
}

bool PreferencesWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::escapeKey)
    {
        setVisible (false);
        return true;
    }
    return false;
}

void PreferencesWindow::showCentredOn (juce::Point<int> screenCentre)
{
    // Positioned before it reaches the desktop, so it first appears at that point.
    setCentrePosition (screenCentre);
    if (! isOnDesktop())
        addToDesktop();
    setVisible (true);
    toFront (true);
}
