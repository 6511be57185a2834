/*
 * Checks FixedClock's label. It must start at zero in light blue, bold and 50 high. It must be
 * centred and visible as the clock's own child. It must fill the clock through any resize while
 * keeping a font set on it. It sits over a background the clock paints.
 */
#include <gtest/gtest.h>

#include "displays/FixedClock.h"

TEST (FixedClock, NewClockShowsZeroInLightBlueBoldFifty)
{
    FixedClock clock;
    const auto& label = clock.getLabel();

    EXPECT_EQ (label.getText(), "00:00:00.00");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::lightblue);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getParentComponent(), &clock);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_TRUE (label.getFont().isBold());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 50.0f);
}

TEST (FixedClock, LabelFollowsEveryResizeAndKeepsItsFont)
{
    FixedClock clock;
    auto& label = clock.getLabel();
    label.setFont (juce::Font (120.0f, juce::Font::bold));

    // Sizes include a 1 by 1 clock and non-zero origins; the label is always placed at 0,0 in
    // clock coordinates, and its font is never rescaled to fit.
    for (const auto size : { juce::Rectangle<int> (10, 20, 300, 50), juce::Rectangle<int> (0, 0, 960, 137), juce::Rectangle<int> (5, 5, 1, 1) })
    {
        clock.setBounds (size);
        EXPECT_EQ (label.getBounds(), size.withZeroOrigin()) << size.toString();
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 120.0f) << size.toString();
    }
}

TEST (FixedClock, PaintsItsBackgroundBehindTheText)
{
    FixedClock clock;
    clock.setSize (300, 50);
    // The text is cleared so the centre pixel shows only the painted background.
    clock.getLabel().setText ({}, juce::dontSendNotification);

    EXPECT_EQ (clock.createComponentSnapshot (clock.getLocalBounds()).getPixelAt (150, 25), juce::Colour (0xff2d2d2d));

    clock.setBackgroundColour (juce::Colours::white);
    EXPECT_EQ (clock.createComponentSnapshot (clock.getLocalBounds()).getPixelAt (150, 25), juce::Colours::white);
}
