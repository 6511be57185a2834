#include "PreferencesWindow.h"

namespace
{
const juce::Colour windowBackground { 0xff282828 };
}

PreferencesWindow::PreferencesWindow()
    : DocumentWindow ("Preferences", windowBackground, DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    content.setSize (width, height);
    setContentNonOwned (&content, true);
    addKeyListener (this);
}

PreferencesWindow::~PreferencesWindow()
{
    removeKeyListener (this);
    clearContentComponent();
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
    setCentrePosition (screenCentre);
    if (! isOnDesktop())
        addToDesktop();
    setVisible (true);
    toFront (true);
}
