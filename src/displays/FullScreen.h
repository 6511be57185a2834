#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/FixedClock.h"

// The content of a module's full-screen window: the module name above, the
// clock as large as the area allows, the frame rate below. The module writes
// the texts and picks the colour state; this component only lays them out and
// colours them.
class FullScreen : public juce::Component
{
public:
    static constexpr int stoppedState = 0;
    static constexpr int runningState = 1;
    static constexpr int preRollState = 2;
    static constexpr int interruptedState = 3;
    static constexpr int numColourStates = 4;

    static constexpr int defaultWidth = 500;
    static constexpr int defaultHeight = 300;
    static constexpr juce::uint32 rateTextColour = 0xff646464;

    FullScreen();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Modes 0 to 4 pick the background, the four state colours and the name
    // colour; any other value is stored but keeps the current colours.
    void setColourMode (int mode);
    int getColourMode() const noexcept { return colourMode; }

    // Recolours the clock with the colour of the given state; a state outside
    // 0 to 3 is refused and the clock keeps its colour.
    void setColourState (int state);
    int getColourState() const noexcept { return colourState; }

    // The clock colour for a state, or the stopped colour for an unknown one.
    juce::Colour getStateColour (int state) const noexcept;
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getNameColour() const noexcept { return nameColour; }

    FixedClock& getClock() noexcept { return clock; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getRateLabel() noexcept { return rateLabel; }

private:
    void applyTextColours();

    FixedClock clock;
    juce::Label nameLabel;
    juce::Label rateLabel;

    juce::Colour backgroundColour;
    juce::Colour stoppedColour;
    juce::Colour runningColour;
    juce::Colour preRollColour;
    juce::Colour interruptedColour;
    juce::Colour nameColour;

    int colourMode = 0;
    int colourState = stoppedState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullScreen)
};
