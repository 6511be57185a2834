/*
 * Draws a clock face. One centred label fills the component, and paint fills the area behind it
 * with a background colour that the owner can change.
 */
#include "displays/FixedClock.h"

FixedClock::FixedClock()
{
    label.setText (initialText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::lightblue);
    label.setFont (juce::Font (initialFontHeight, juce::Font::bold));
    addAndMakeVisible (label);
}

void FixedClock::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void FixedClock::resized()
{
    label.setBounds (getLocalBounds());
}

void FixedClock::setBackgroundColour (juce::Colour colour)
{
    // An unchanged colour returns early, so repeated calls cost no repaint.
    if (colour == backgroundColour)
        return;

    backgroundColour = colour;
    repaint();
}
