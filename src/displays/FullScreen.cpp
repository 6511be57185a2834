/*
 * Lays out and colours a module's full-screen view. resized sizes the clock first, then derives
 * the width, height and font of both captions from the clock's top and the component's width.
 * setColourMode copies one of five fixed schemes into the colour fields, and applyTextColours
 * pushes them into the name label and the clock. The clock's text colour comes from the state that
 * setColourState stores. The constructor applies mode 0 before its first setSize, so the fields
 * are already filled when the first layout runs.
 */
#include "displays/FullScreen.h"

#include <algorithm>
#include <array>

namespace
{
struct ColourScheme
{
    juce::Colour background, stopped, running, preRoll, interrupted, name;
};

const std::array<ColourScheme, 5>& colourSchemes()
{
    using namespace juce;
    // Built on the first call and kept. The array index is the colour mode, and the background of
    // mode 0 is the same value as FixedClock::defaultBackground.
    static const std::array<ColourScheme, 5> schemes { {
        { Colour (0xff2d2d2d), Colours::lightblue, Colours::lightgreen, Colours::yellow, Colours::orange, Colours::white },
        { Colours::white, Colours::black, Colours::black, Colours::black, Colours::black, Colours::black },
        { Colours::white, Colours::grey, Colours::black, Colours::grey, Colours::grey, Colours::black },
        { Colours::black, Colours::white, Colours::white, Colours::white, Colours::white, Colours::white },
        { Colours::black, Colours::grey, Colours::white, Colours::grey, Colours::grey, Colours::white },
    } };
    return schemes;
}

// Everything scales from the clock: its width leaves a 20 px margin on each
// side unless the height is what limits it, and it is always 7 times as wide
// as it is high.
constexpr int sideMargins = 40;
constexpr int clockAspect = 7;
constexpr float clockFontScale = 0.18f;

// The caption width follows the clock's distance from the top, within limits.
constexpr int minimumCaptionBase = 50;
constexpr int captionBaseFloor = 51;
constexpr int captionWidthFactor = 4;
constexpr int maximumCaptionWidth = 750;
constexpr int captionHeightDivisor = 8;

constexpr double namePositionScale = 0.3;
constexpr int nameRaise = 10;

constexpr int captionFontWidthThreshold = 300;
constexpr int captionFontWidthAllowance = 100;
constexpr float captionFontScale = 0.1f;
constexpr float smallCaptionFontHeight = 20.0f;

// Half sizes are taken in double and only the resulting position is
// truncated, so an odd size lands where the arithmetic puts it.
int centredStart (int outer, int inner)
{
    return static_cast<int> (outer / 2.0 - inner / 2.0);
}
} // namespace

FullScreen::FullScreen()
{
    nameLabel.setJustificationType (juce::Justification::centredTop);
    rateLabel.setJustificationType (juce::Justification::centred);
    rateLabel.setColour (juce::Label::textColourId, juce::Colour (rateTextColour));

    addAndMakeVisible (clock);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (rateLabel);

    setColourMode (0);
    setSize (defaultWidth, defaultHeight);
}

void FullScreen::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void FullScreen::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    int l = w - sideMargins;
    // The clock is l wide and l / 7 high, and when the height cannot hold that, the height sets
    // the width. Example: at 1000 by 100, l = 960, and 960 / 7 = 137 is more than 100, so l
    // becomes 700 and the clock fills the height.
    if (h < l / clockAspect)
        l = clockAspect * h;

    const int clockHeight = l / clockAspect;
    clock.setBounds (centredStart (w, l), centredStart (h, clockHeight), l, clockHeight);
    auto& clockLabel = clock.getLabel();
    clockLabel.setFont (clockLabel.getFont().withHeight (static_cast<float> (l) * clockFontScale));

    // t starts as the clock's top and is raised to 50 when it is below 51. It then becomes the
    // caption width: four times t, or w - 40 once that is smaller, and never more than 750. At 500
    // by 300 the clock top is 117, which is not below 115, so t = 460 and k = 57.
    int t = clock.getY();
    if (t < captionBaseFloor)
        t = minimumCaptionBase;
    t = t < (w - sideMargins) / captionWidthFactor ? captionWidthFactor * t : w - sideMargins;
    t = std::min (t, maximumCaptionWidth);
    const int k = t / captionHeightDivisor;

    // The name's top is 30 % of the y that would centre a box of height k, truncated, then less
    // 10. At 500 by 300: (150 - 28.5) × 0.3 = 36.45, so y = 26.
    const int nameY = static_cast<int> ((h / 2.0 - k / 2.0) * namePositionScale) - nameRaise;
    nameLabel.setBounds (centredStart (w, t), nameY, t, k);

    // Captions 300 px or wider get a font of a tenth of (width - 100), so 460 gives 36; narrower
    // ones get 20.
    const float captionFontHeight = nameLabel.getWidth() >= captionFontWidthThreshold
                                        ? static_cast<float> (nameLabel.getWidth() - captionFontWidthAllowance) * captionFontScale
                                        : smallCaptionFontHeight;
    nameLabel.setFont (nameLabel.getFont().withHeight (captionFontHeight));
    // A caption that would overlap the clock or run past the bottom is hidden. At 1000 by 100 the
    // clock spans 0 to 100, so both captions go.
    nameLabel.setVisible (nameLabel.getBottom() <= clock.getY());

    rateLabel.setBounds (0, clock.getBottom(), w, k);
    rateLabel.setFont (rateLabel.getFont().withHeight (captionFontHeight));
    rateLabel.setVisible (rateLabel.getBottom() <= h);
}

void FullScreen::setColourMode (int mode)
{
    colourMode = mode;

    if (juce::isPositiveAndBelow (mode, static_cast<int> (colourSchemes().size())))
    {
        const auto& scheme = colourSchemes()[static_cast<size_t> (mode)];
        backgroundColour = scheme.background;
        stoppedColour = scheme.stopped;
        runningColour = scheme.running;
        preRollColour = scheme.preRoll;
        interruptedColour = scheme.interrupted;
        nameColour = scheme.name;
    }

    repaint();
    applyTextColours();
}

void FullScreen::setColourState (int state)
{
    if (! juce::isPositiveAndBelow (state, numColourStates))
        return;

    colourState = state;
    applyTextColours();
}

juce::Colour FullScreen::getStateColour (int state) const noexcept
{
    switch (state)
    {
        case runningState:
            return runningColour;
        case preRollState:
            return preRollColour;
        case interruptedState:
            return interruptedColour;
        default:
            return stoppedColour;
    }
}

void FullScreen::applyTextColours()
{
    nameLabel.setColour (juce::Label::textColourId, nameColour);
    clock.getLabel().setColour (juce::Label::textColourId, getStateColour (colourState));
    clock.setBackgroundColour (backgroundColour);
}
