#include "displays/OrvTextButton.h"

juce::Colour OrvTextButton::shade (juce::Colour colour, bool mouseOver, bool pressed)
{
    // The framework reports a pressed button as under the mouse too, so a
    // press darkens the hover shade rather than the plain colour.
    if (mouseOver)
        colour = colour.withMultipliedBrightness (hoverBrightness);
    if (pressed)
        colour = colour.withMultipliedBrightness (pressedBrightness);
    return colour;
}

void OrvTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto colour = findColour (getToggleState() ? buttonOnColourId : buttonColourId);

    auto& lookAndFeel = getLookAndFeel();
    lookAndFeel.drawButtonBackground (g, *this, shade (colour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown),
                                      shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    lookAndFeel.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
