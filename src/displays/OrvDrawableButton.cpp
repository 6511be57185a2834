/*
 * Paints the image button's background in its on or off colour, shaded for hover and press by
 * OrvTextButton's rule and drawn by the look and feel.
 */
#include "displays/OrvDrawableButton.h"

#include "displays/OrvTextButton.h"

void OrvDrawableButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto colour = findColour (getToggleState() ? backgroundOnColourId : backgroundColourId);

    getLookAndFeel().drawButtonBackground (g, *this,
                                           OrvTextButton::shade (colour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
