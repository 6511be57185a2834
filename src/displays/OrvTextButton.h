#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button of the application: the look and feel draws buttons flat in
// exactly their colour, so this one brightens itself under the mouse and
// darkens while pressed.
class OrvTextButton : public juce::TextButton
{
public:
    static constexpr float hoverBrightness = 1.2f;
    static constexpr float pressedBrightness = 0.9f;

    using juce::TextButton::TextButton;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The colour the background is drawn in for the given mouse state.
    static juce::Colour shade (juce::Colour colour, bool mouseOver, bool pressed);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvTextButton)
};
