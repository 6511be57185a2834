/*
 * Declares the add bar. Its buttons and look-and-feel are public so that the board can listen to
 * the four module buttons, and lookAndFeel is declared first, so it is destroyed after the buttons
 * that use it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/IosLookAndFeel.h"
#include "displays/OrvTextButton.h"

// The collapsible add bar: a "+" that opens into four module buttons.
class AddComponent : public juce::Component,
                     public juce::Button::Listener
{
public:
    AddComponent();
    ~AddComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // True exactly when the open button is visible; setExpanded keeps that button and the others
    // opposite.
    bool isCollapsed() const noexcept { return openButton.isVisible(); }

    IosLookAndFeel lookAndFeel;
    juce::ImageButton openButton;
    OrvTextButton generatorButton { "Generator" };
    OrvTextButton receiverButton { "Receiver" };
    OrvTextButton orvButton { "ORV" };
    OrvTextButton senderButton { "Sender" };
    juce::ImageButton closeButton;

private:
    void setExpanded (bool expanded);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddComponent)
};
