#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The large time display of every module card and full-screen view. It owns
// only its label; the owner writes the text, the colour and, full screen, the
// font.
class FixedClock : public juce::Component
{
public:
    static constexpr const char* initialText = "00:00:00.00";
    static constexpr float initialFontHeight = 50.0f;
    static constexpr juce::uint32 defaultBackground = 0xff2d2d2d;

    FixedClock();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getLabel() noexcept { return label; }
    const juce::Label& getLabel() const noexcept { return label; }

    // A view that paints its own background behind the clock sets the same
    // colour here, so that the clock does not show as a band across it.
    void setBackgroundColour (juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

private:
    juce::Label label;
    juce::Colour backgroundColour { defaultBackground };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedClock)
};
