#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image button of the application, shaded like OrvTextButton; its image
// is a child component and draws itself over the background.
class OrvDrawableButton : public juce::DrawableButton
{
public:
    using juce::DrawableButton::DrawableButton;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvDrawableButton)
};
