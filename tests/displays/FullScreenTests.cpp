/*
 * Tests FullScreen's layout and colours. The clock, name and rate labels are sized from the view,
 * and the captions hide on a flat view and come back when it grows. Five colour modes set the
 * background, the name colour and one clock colour for each state. Switching mode recolours the
 * clock for the current state. An unknown mode is stored but keeps the previous colours, and an
 * unknown state is ignored.
 */
#include <gtest/gtest.h>

#include "displays/FullScreen.h"

namespace
{
// Renders the whole view and samples one pixel, so the checks see what is painted rather than a
// colour property.
juce::Colour pixelAt (FullScreen& view, juce::Point<int> p)
{
    return view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (p.x, p.y);
}
} // namespace

TEST (FullScreen, LayoutScalesEverythingFromTheClock)
{
    struct Case
    {
        const char* name;
        int w, h;
        juce::Rectangle<int> clock;
        float clockFont;
        juce::Rectangle<int> nameLabel;
        float captionFont;
        bool nameVisible;
        juce::Rectangle<int> rateLabel;
        bool rateVisible;
    };

    // In every case the clock font is 0.18 of the clock width and the rate label starts at the
    // clock's bottom across the full width. In the first case that is 0.18 × 960 = 172.8 and 281 +
    // 137 = 418, with (700 - 137) / 2 truncated to 281.
    const Case cases[] = {
        { "wideCaptionsCapped", 1000, 700, { 20, 281, 960, 137 }, 172.8f, { 125, 81, 750, 93 }, 65.0f, true, { 0, 418, 1000, 93 }, true },
        { "smallWindow", 500, 300, { 20, 117, 460, 65 }, 82.8f, { 20, 26, 460, 57 }, 36.0f, true, { 0, 182, 500, 57 }, true },
        { "flatWindowHidesCaptions", 1000, 100, { 150, 0, 700, 100 }, 126.0f, { 400, 1, 200, 25 }, 20.0f, false, { 0, 100, 1000, 25 }, false },
        // 1000 / 2 - 707 / 2 is 146.5: the halves are not truncated before
        // subtracting, which would give 147.
        { "oddClockWidthTruncatesOnce", 1000, 101, { 146, 0, 707, 101 }, 127.26f, { 400, 1, 200, 25 }, 20.0f, false, { 0, 101, 1000, 25 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh view for each case, so no earlier size or hidden caption carries over.
        FullScreen view;
        view.setSize (c.w, c.h);

        EXPECT_EQ (view.getClock().getBounds(), c.clock);
        EXPECT_NEAR (view.getClock().getLabel().getFont().getHeight(), c.clockFont, 0.01f);
        EXPECT_TRUE (view.getClock().getLabel().getFont().isBold());

        EXPECT_EQ (view.getNameLabel().getBounds(), c.nameLabel);
        EXPECT_FLOAT_EQ (view.getNameLabel().getFont().getHeight(), c.captionFont);
        EXPECT_EQ (view.getNameLabel().isVisible(), c.nameVisible);

        EXPECT_EQ (view.getRateLabel().getBounds(), c.rateLabel);
        EXPECT_FLOAT_EQ (view.getRateLabel().getFont().getHeight(), c.captionFont);
        EXPECT_EQ (view.getRateLabel().isVisible(), c.rateVisible);
    }
}

TEST (FullScreen, CaptionsReappearWhenTheViewGrowsAgain)
{
    FullScreen view;
    // The flat size hides both captions; growing back must show them again.
    view.setSize (1000, 100);
    view.setSize (1000, 700);

    EXPECT_TRUE (view.getNameLabel().isVisible());
    EXPECT_TRUE (view.getRateLabel().isVisible());
}

TEST (FullScreen, StartsInStandardColoursShowingTheStoppedState)
{
    FullScreen view;

    EXPECT_EQ (view.getClock().getLabel().getText(), "00:00:00.00");
    EXPECT_EQ (view.getNameLabel().getText(), "");
    EXPECT_EQ (view.getRateLabel().getText(), "");
    EXPECT_EQ (view.getNameLabel().getJustificationType(), juce::Justification::centredTop);
    EXPECT_EQ (view.getRateLabel().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (view.getRateLabel().findColour (juce::Label::textColourId), juce::Colour (0xff646464));

    // Mode 0 and state 0 are the defaults, so the clock starts in the stopped colour of mode 0.
    EXPECT_EQ (view.getColourMode(), 0);
    EXPECT_EQ (view.getColourState(), 0);
    EXPECT_EQ (view.getBackgroundColour(), juce::Colour (0xff2d2d2d));
    EXPECT_EQ (view.getClock().getLabel().findColour (juce::Label::textColourId), juce::Colours::lightblue);
    EXPECT_EQ (view.getNameLabel().findColour (juce::Label::textColourId), juce::Colours::white);
}

TEST (FullScreen, ColourModesRecolourBackgroundNameAndEveryState)
{
    using namespace juce;
    struct Case
    {
        int mode;
        Colour background, stopped, running, preRoll, interrupted, name;
    };

    // Columns follow the state order stopped, running, pre-roll, interrupted, the index order the
    // loop below uses.
    const Case modes[] = {
        { 0, Colour (0xff2d2d2d), Colours::lightblue, Colours::lightgreen, Colours::yellow, Colours::orange, Colours::white },
        { 1, Colours::white, Colours::black, Colours::black, Colours::black, Colours::black, Colours::black },
        { 2, Colours::white, Colours::grey, Colours::black, Colours::grey, Colours::grey, Colours::black },
        { 3, Colours::black, Colours::white, Colours::white, Colours::white, Colours::white, Colours::white },
        { 4, Colours::black, Colours::grey, Colours::white, Colours::grey, Colours::grey, Colours::white },
    };

    for (const auto& c : modes)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        FullScreen view;
        view.setSize (1000, 700);
        // Clock text is cleared so the pixel checks at the end sample background, not glyphs.
        view.getClock().getLabel().setText ({}, dontSendNotification);

        // Start from another mode in the running state, so that every colour
        // has to change and the clock must follow the state it is in.
        view.setColourMode ((c.mode + 1) % 5);
        view.setColourState (FullScreen::runningState);
        view.setColourMode (c.mode);

        EXPECT_EQ (view.getColourMode(), c.mode);
        EXPECT_EQ (view.getBackgroundColour(), c.background);
        EXPECT_EQ (view.getNameColour(), c.name);
        EXPECT_EQ (view.getNameLabel().findColour (Label::textColourId), c.name);
        EXPECT_EQ (view.getClock().getLabel().findColour (Label::textColourId), c.running);

        const Colour states[] = { c.stopped, c.running, c.preRoll, c.interrupted };
        // Each state's colour is read first and then applied, so the clock is checked after every
        // switch.
        for (int state = 0; state < FullScreen::numColourStates; ++state)
        {
            EXPECT_EQ (view.getStateColour (state), states[state]) << "state " << state;
            view.setColourState (state);
            EXPECT_EQ (view.getClock().getLabel().findColour (Label::textColourId), states[state]) << "state " << state;
        }

        // The clock area must not show as a band of another colour.
        EXPECT_EQ (pixelAt (view, { 5, 5 }), c.background);
        EXPECT_EQ (pixelAt (view, view.getClock().getBounds().getCentre()), c.background);
    }
}

TEST (FullScreen, UnknownColourModeIsStoredButKeepsTheColours)
{
    FullScreen view;
    // Mode 3 in pre-roll paints a black background with white text, which every unknown mode below
    // must leave as it is.
    view.setColourMode (3);
    view.setColourState (FullScreen::preRollState);

    for (const int mode : { 5, 9, -1 })
    {
        view.setColourMode (mode);

        EXPECT_EQ (view.getColourMode(), mode);
        EXPECT_EQ (view.getBackgroundColour(), juce::Colours::black) << mode;
        EXPECT_EQ (view.getStateColour (FullScreen::stoppedState), juce::Colours::white) << mode;
        EXPECT_EQ (view.getNameLabel().findColour (juce::Label::textColourId), juce::Colours::white) << mode;
        EXPECT_EQ (view.getClock().getLabel().findColour (juce::Label::textColourId), juce::Colours::white) << mode;
    }
}

TEST (FullScreen, UnknownColourStateIsRefused)
{
    FullScreen view;
    // Interrupted is the last of the four states; 4 and -1 lie just outside them and must leave
    // the state and mode 0's orange clock unchanged.
    view.setColourState (FullScreen::interruptedState);

    for (const int state : { 4, -1 })
    {
        view.setColourState (state);
        EXPECT_EQ (view.getColourState(), FullScreen::interruptedState) << state;
        EXPECT_EQ (view.getClock().getLabel().findColour (juce::Label::textColourId), juce::Colours::orange) << state;
    }
}
