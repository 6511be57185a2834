/*
 * Checks that OrvTextButton and OrvDrawableButton hand the look and feel a colour derived from
 * their own off or on colour. The colour is brightened when hovered and darkened further when
 * pressed, and the text button still draws its label. RecordingLookAndFeel stands between each
 * button and IosLookAndFeel, keeping the colour it was handed and passing the call on so the
 * button is still painted. Each case renders a snapshot and compares both the recorded colour and
 * a painted pixel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "displays/IosLookAndFeel.h"
#include "displays/OrvDrawableButton.h"
#include "displays/OrvTextButton.h"

namespace
{
// Keeps the last colour passed to drawButtonBackground and then paints normally, so both the
// handed colour and the pixels can be checked.
struct RecordingLookAndFeel : IosLookAndFeel
{
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted, bool down) override
    {
        handedColour = colour;
        IosLookAndFeel::drawButtonBackground (g, button, colour, highlighted, down);
    }

    std::optional<juce::Colour> handedColour;
};

// The off and on colours differ, so a button that picks the wrong one for its toggle state fails
// the hue and saturation checks.
const juce::Colour offColour (0xff464646);
const juce::Colour onColour (0xff2e7d4f);

std::unique_ptr<juce::Button> makeTextButton()
{
    auto button = std::make_unique<OrvTextButton>();
    button->setColour (juce::TextButton::buttonColourId, offColour);
    button->setColour (juce::TextButton::buttonOnColourId, onColour);
    return button;
}

std::unique_ptr<juce::Button> makeDrawableButton()
{
    auto button = std::make_unique<OrvDrawableButton> ("fullScreen", juce::DrawableButton::ImageFitted);
    // DrawableButton uses its own background colour ids, so each kind is given the same two
    // colours under its own ids.
    button->setColour (juce::DrawableButton::backgroundColourId, offColour);
    button->setColour (juce::DrawableButton::backgroundOnColourId, onColour);
    return button;
}
} // namespace

TEST (OrvButtons, HoverBrightensAndPressDarkensTheButtonsColour)
{
    struct Case
    {
        const char* name;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour base;
        float brightnessFactor;
    };

    // A pressed button is also under the mouse, so its shade is the hover
    // shade darkened.
    const Case cases[] = {
        { "off", false, juce::Button::buttonNormal, offColour, 1.0f },
        { "on", true, juce::Button::buttonNormal, onColour, 1.0f },
        { "onHovered", true, juce::Button::buttonOver, onColour, 1.2f },
        { "onPressed", true, juce::Button::buttonDown, onColour, 1.2f * 0.9f },
        { "offHovered", false, juce::Button::buttonOver, offColour, 1.2f },
    };

    const std::pair<const char*, std::function<std::unique_ptr<juce::Button>()>> kinds[] = {
        { "OrvTextButton", makeTextButton },
        { "OrvDrawableButton", makeDrawableButton },
    };

    for (const auto& [kind, make] : kinds)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (kind) + " " + c.name);
            // A fresh look and feel for each case starts with no recorded colour. The assertion
            // below then shows that the snapshot actually called drawButtonBackground.
            RecordingLookAndFeel lookAndFeel;
            auto button = make();
            button->setLookAndFeel (&lookAndFeel);
            button->setSize (60, 35);
            button->setToggleState (c.on, juce::dontSendNotification);
            button->setState (c.state);

            const auto image = button->createComponentSnapshot (button->getLocalBounds());
            ASSERT_TRUE (lookAndFeel.handedColour.has_value());
            const auto handed = *lookAndFeel.handedColour;

            // Hue and saturation must match the base colour within 0.01, and only the brightness
            // is scaled by the case's factor.
            EXPECT_NEAR (handed.getHue(), c.base.getHue(), 0.01f);
            EXPECT_NEAR (handed.getSaturation(), c.base.getSaturation(), 0.01f);
            EXPECT_NEAR (handed.getBrightness(), c.base.getBrightness() * c.brightnessFactor, 0.005f);
            // (30, 17) is near the centre of the 60 by 35 button, away from the rounded corners.
            EXPECT_EQ (image.getPixelAt (30, 17), handed) << "the look and feel paints exactly the colour it is given";

            button->setLookAndFeel (nullptr);
        }
    }
}

TEST (OrvButtons, TextButtonStillDrawsItsText)
{
    IosLookAndFeel lookAndFeel;
    OrvTextButton button ("SMPTE");
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, offColour);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setSize (60, 35);

    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    // Pixels brighter than 0.6 are counted as text in the white text colour; more than 20 of them
    // shows that the label was painted over the background.
    int textPixels = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            textPixels += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (textPixels, 20);

    button.setLookAndFeel (nullptr);
}
