/*
 * Pins down IosLookAndFeel's button corner shapes, colour table, fonts, popup menu items, combo
 * box drawing and alert buttons, for both the default application host and the plug-in host. Most
 * checks do not read settings back. They either ask whether a point lies inside the path the look
 * and feel builds, or render into an image and read back pixels. That makes the tests depend on
 * exact geometry: a 7 px or 10 px corner radius, 196 by 35 menu items, a 120 by 30 combo box. The
 * alert test installs the look and feel as the default and needs a display.
 */
#include <gtest/gtest.h>

#include "displays/IosLookAndFeel.h"

namespace
{
// One flag per corner; true means the corner is cut by an arc rather than square.
struct Corners
{
    bool topLeft, topRight, bottomLeft, bottomRight;
};

// A corner is rounded when the point one pixel in from it lies outside the
// path: a radius of 7 keeps that point about 8.5 px from the arc's centre.
Corners roundedCorners (const juce::Path& path, juce::Rectangle<float> area)
{
    // On a square corner the sampled point lies inside the path, so only real rounding makes a
    // flag true.
    const float in = 1.0f;
    return { ! path.contains (area.getX() + in, area.getY() + in),
             ! path.contains (area.getRight() - in, area.getY() + in),
             ! path.contains (area.getX() + in, area.getBottom() - in),
             ! path.contains (area.getRight() - in, area.getBottom() - in) };
}
} // namespace

TEST (IosLookAndFeel, ButtonCornersRoundOnlyWhereBothEdgesAreFree)
{
    using B = juce::Button;
    struct Case
    {
        const char* name;
        int connectedEdges;
        Corners rounded;
    };

    // Connecting an edge squares both corners on that edge. For example, ConnectedOnRight |
    // ConnectedOnBottom leaves only the top-left corner free of both neighbours, so only that one
    // rounds.
    const Case cases[] = {
        { "alone", 0, { true, true, true, true } },
        { "pillLeftHalf", B::ConnectedOnRight, { true, false, true, false } },
        { "pillRightHalf", B::ConnectedOnLeft, { false, true, false, true } },
        { "middleOfABar", B::ConnectedOnLeft | B::ConnectedOnRight, { false, false, false, false } },
        { "underAnother", B::ConnectedOnTop, { false, false, true, true } },
        { "aboveAnother", B::ConnectedOnBottom, { true, true, false, false } },
        { "topLeftOfAGrid", B::ConnectedOnRight | B::ConnectedOnBottom, { true, false, false, false } },
        { "bottomRightOfAGrid", B::ConnectedOnLeft | B::ConnectedOnTop, { false, false, false, true } },
    };

    IosLookAndFeel lookAndFeel;
    // The sampling in roundedCorners relies on this radius of 7.
    EXPECT_FLOAT_EQ (lookAndFeel.getButtonCornerRadius(), 7.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button;
        // Placing the button away from its parent's origin lets the bounds check below show that
        // the path is built in local coordinates, not at the button's position.
        button.setBounds (30, 40, 60, 35);
        button.setConnectedEdges (c.connectedEdges);

        const auto path = lookAndFeel.getButtonBackgroundPath (button);
        const auto area = button.getLocalBounds().toFloat();
        // The expected area is the button's local bounds as floats, 0, 0, 60, 35, whatever edges
        // are connected.
        EXPECT_EQ (path.getBounds(), area) << "fills the whole button from 0, 0";

        const auto r = roundedCorners (path, area);
        EXPECT_EQ (r.topLeft, c.rounded.topLeft);
        EXPECT_EQ (r.topRight, c.rounded.topRight);
        EXPECT_EQ (r.bottomLeft, c.rounded.bottomLeft);
        EXPECT_EQ (r.bottomRight, c.rounded.bottomRight);
    }
}

TEST (IosLookAndFeel, PlugInButtonsAreRounderThanTheApplications)
{
    juce::TextButton button;
    button.setSize (60, 35);

    // 2.5 px in from the corner lies inside a 7 px arc but outside a 10 px one.
    const IosLookAndFeel application;
    const IosLookAndFeel plugIn (IosLookAndFeel::Host::plugIn);
    // The numbers behind this: with radius 7 the arc's centre is (7, 7), and (2.5, 2.5) is 4.5·√2
    // ≈ 6.36 from it, which is inside. With radius 10 the centre is (10, 10) and the distance is
    // 7.5·√2 ≈ 10.61, which is outside.
    EXPECT_TRUE (application.getButtonBackgroundPath (button).contains (2.5f, 2.5f));
    EXPECT_FALSE (plugIn.getButtonBackgroundPath (button).contains (2.5f, 2.5f));
    EXPECT_FLOAT_EQ (plugIn.getButtonCornerRadius(), 10.0f);
}

TEST (IosLookAndFeel, ColoursOfBothHosts)
{
    const IosLookAndFeel application;
    const IosLookAndFeel plugIn (IosLookAndFeel::Host::plugIn);

    // The popup menu and text editor colours are the same for both hosts, so one loop checks them
    // on each.
    for (const auto* lookAndFeel : { &application, &plugIn })
    {
        EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xe6353535));
        EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::textColourId), juce::Colour (0xffdcdcdc));
        EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xffdcdcdc));
        EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xe6353535));
        EXPECT_EQ (lookAndFeel->findColour (juce::TextEditor::textColourId), juce::Colours::white);
        EXPECT_EQ (lookAndFeel->findColour (juce::TextEditor::highlightColourId), juce::Colours::darkgrey);
        EXPECT_EQ (lookAndFeel->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::white);
    }

    EXPECT_EQ (application.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff282828));
    // Only the list background differs by host: the plug-in falls back to whatever a fresh
    // LookAndFeel_V4 returns.
    EXPECT_EQ (plugIn.findColour (juce::ListBox::backgroundColourId), juce::LookAndFeel_V4().findColour (juce::ListBox::backgroundColourId))
        << "the plug-in keeps the framework's list colour";

    // What the application does not colour itself (scrollbars, alerts such as
    // the close prompt, the file chooser) takes its greys, not the framework's blue-grey.
    struct Case
    {
        int id;
        juce::uint32 application;
    };
    // Each entry pairs a colour id with the raw ARGB value the application host must return. The
    // plug-in host must return LookAndFeel_V4's default for the same id.
    const Case framework[] = {
        { juce::ScrollBar::thumbColourId, 0xff787878 },
        { juce::AlertWindow::backgroundColourId, 0xff393939 },
        { juce::AlertWindow::textColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0xff393939 },
        { juce::ResizableWindow::backgroundColourId, 0xff282828 },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xffdcdcdc },
    };
    const juce::LookAndFeel_V4 frameworkDefault;
    for (const auto& c : framework)
    {
        // The ARGB values are compared as plain integers so the table can hold raw numbers. On
        // failure the id is printed in hex to tell the cases apart.
        EXPECT_EQ (application.findColour (c.id).getARGB(), c.application) << std::hex << c.id;
        EXPECT_EQ (plugIn.findColour (c.id), frameworkDefault.findColour (c.id)) << std::hex << c.id;
    }
}

TEST (IosLookAndFeel, TextButtonFontIsPlainAndClamped)
{
    IosLookAndFeel lookAndFeel;
    juce::TextButton button;

    struct Case
    {
        int fontHeight;
        float expected;
    };
    // fontHeight is a public member that getTextButtonFont reads. The cases show that 14 passes
    // unchanged, 0 is raised to 0.1 and 20000 is cut to 10000. Although 35 is passed as the button
    // height, the expected heights follow only fontHeight.
    for (const auto& c : { Case { 14, 14.0f }, Case { 0, 0.1f }, Case { 20000, 10000.0f } })
    {
        lookAndFeel.fontHeight = c.fontHeight;
        const auto font = lookAndFeel.getTextButtonFont (button, 35);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << c.fontHeight;
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain) << c.fontHeight;
    }
}

TEST (IosLookAndFeel, PopupItemsAreAllTheSameSize)
{
    IosLookAndFeel lookAndFeel;

    struct Case
    {
        const char* text;
        bool separator;
    };
    // Empty text, a short word, text wider than the menu and a separator all get the same 196 by
    // 35 size, whatever standard height (here 24) is passed.
    for (const auto& c : { Case { "", false }, Case { "Open", false }, Case { "A menu item whose text is far wider than any menu", false }, Case { "", true } })
    {
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (c.text, c.separator, 24, w, h);
        EXPECT_EQ (w, 196) << c.text;
        EXPECT_EQ (h, 35) << c.text;
    }
}

TEST (IosLookAndFeel, HighlightedPopupItemIsARoundedRectangle)
{
    IosLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 196, 35);

    const auto draw = [&] (bool active, bool highlighted)
    {
        // The image starts fully transparent, so any pixel the item did not paint reads back with
        // alpha 0.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The arguments draw a non-separator item with no tick, no submenu, no shortcut text, no
        // icon and no text colour override.
        lookAndFeel.drawPopupMenuItem (g, area, false, active, highlighted, false, false, "Open", {}, nullptr, nullptr);
        return image;
    };

    const auto highlighted = draw (true, true);
    // Pixel (98, 1) is the top row at the horizontal middle, above the text. Pixels (0, 0) and
    // (195, 34) are the extreme corners, which the rounding must leave unpainted.
    EXPECT_EQ (highlighted.getPixelAt (98, 1), juce::Colour (0xffdcdcdc)) << "top edge, clear of the text";
    EXPECT_EQ (highlighted.getPixelAt (1, 17), juce::Colour (0xffdcdcdc)) << "left edge";
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0) << "corner cut by the rounding";
    EXPECT_EQ (highlighted.getPixelAt (195, 34).getAlpha(), 0) << "corner cut by the rounding";

    // Highlighting needs both flags: an inactive item and an unhighlighted item both leave the top
    // edge transparent.
    EXPECT_EQ (draw (false, true).getPixelAt (98, 1).getAlpha(), 0) << "an inactive item is never highlighted";
    EXPECT_EQ (draw (true, false).getPixelAt (98, 1).getAlpha(), 0);
}

TEST (IosLookAndFeel, ComboBoxIsATextOverABaseLine)
{
    IosLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 120, 30);
    box.addItem ("Art-Net", 1);

    // The combo box's first child is expected to be its label; the assertion stops the test if it
    // is not.
    const auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), box.getLocalBounds());
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);

    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    // Row 29 is the last row of the 30 px box, where the base line is drawn. Pixels at x 3 and x
    // 116, near the side edges, stay transparent because no box outline or arrow is drawn.
    EXPECT_EQ (image.getPixelAt (60, 29), juce::Colour (0xff282828)) << "base line";
    EXPECT_EQ (image.getPixelAt (3, 15).getAlpha(), 0) << "no box, no arrow";
    EXPECT_EQ (image.getPixelAt (116, 15).getAlpha(), 0) << "no box, no arrow";

    // Detaches the box before both objects go out of scope, so the box holds no pointer to a look
    // and feel that is being destroyed.
    box.setLookAndFeel (nullptr);
}

// Alerts (the close prompt, "File Error") show their buttons as buttons: a
// shape that stands out from the alert around it, not a word on the alert.
TEST (IosLookAndFeel, AlertButtonsHaveAShapeOfTheirOwn)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "an alert window puts itself on the screen: needs a display";

    IosLookAndFeel lookAndFeel;
    // Made the default so that the buttons the alert creates for itself pick up this look and
    // feel's colours and shapes.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // The arguments ask for three buttons (Yes, No, Cancel), no icon and no associated component.
    // The unique_ptr owns the returned window.
    auto alert = std::unique_ptr<juce::AlertWindow> (lookAndFeel.createAlertWindow ("The workspace has changed. Do you want to save?",
                                                                                    "If you don't save, your changes will be lost.",
                                                                                    "Yes", "No", "Cancel",
                                                                                    juce::MessageBoxIconType::NoIcon, 3, nullptr));
    const auto image = alert->createComponentSnapshot (alert->getLocalBounds());

    juce::StringArray texts;
    for (auto* child : alert->getChildren())
    {
        auto* button = dynamic_cast<juce::TextButton*> (child);
        if (button == nullptr)
            continue;
        texts.add (button->getButtonText());

        // Clear of the text: a few pixels in from the button's left edge, and
        // the alert just outside it, left of and above the button.
        const auto b = button->getBounds();
        // Each button is compared against two points of the alert 3 px outside it, one to the left
        // and one above. A perceived-brightness gap above 0.08 counts as a visible shape.
        const auto inside = image.getPixelAt (b.getX() + 3, b.getCentreY());
        for (const auto outside : { image.getPixelAt (b.getX() - 3, b.getCentreY()), image.getPixelAt (b.getCentreX(), b.getY() - 3) })
            EXPECT_GT (std::abs (inside.getPerceivedBrightness() - outside.getPerceivedBrightness()), 0.08f)
                << button->getButtonText() << ": button " << inside.toDisplayString (false) << " on " << outside.toDisplayString (false);

        // The text stays readable on the button.
        const auto text = button->findColour (juce::TextButton::textColourOffId);
        // The text colour must differ from the button's own fill by more than 0.4 in perceived
        // brightness.
        EXPECT_GT (std::abs (text.getPerceivedBrightness() - inside.getPerceivedBrightness()), 0.4f) << button->getButtonText();
    }
    // The buttons must appear among the alert's children in the order they were passed.
    EXPECT_EQ (texts, juce::StringArray ({ "Yes", "No", "Cancel" }));

    // The alert is destroyed before the default look and feel is cleared and before the local one
    // goes out of scope, so it never outlives the look and feel it draws with.
    alert.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
