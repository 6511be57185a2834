/*
 * Implements the LookAndFeel_V4 drawing hooks for a flat style whose sizes come from public fields
 * read at draw time. cornerSize rounds the popups, and fontHeight, clamped to the framework's
 * limits, sets or caps the text of buttons, menus and combo boxes. The popup item fields fix every
 * menu item's size. The constructor picks the colour scheme and button radius by host, then sets
 * popup and editor colours over that scheme. Buttons and combo boxes lose the framework's shading,
 * boxes and arrows: only fills, a base line and centred text remain.
 */
#include "displays/IosLookAndFeel.h"

namespace
{
constexpr float tickBoxCorner = 4.0f;
constexpr float tickBoxLine = 1.0f;
constexpr float tickShapeSize = 0.75f;
constexpr int tickInsetX = 4;
constexpr int tickInsetY = 5;

constexpr float separatorAlpha = 0.3f;
constexpr int separatorInset = 5;
constexpr float inactiveItemAlpha = 0.5f;
constexpr float shortcutFontScale = 0.95f;

// The framework's own limits for a font height.
constexpr float minimumFontHeight = 0.1f;
constexpr float maximumFontHeight = 10000.0f;
} // namespace

IosLookAndFeel::ColourScheme IosLookAndFeel::applicationColourScheme()
{
    // The program's own greys for everything it does not colour itself
    // (scrollbars, alerts, file choosers), instead of the framework's blue-grey.
    return { 0xff282828,   // window background
             0xff393939,   // widget background
             0xff353535,   // menu background
             0xff5a5a5a,   // outline
             0xffffffff,   // default text
             0xff787878,   // default fill: scrollbar thumbs, carets
             0xff282828,   // highlighted text
             0xffdcdcdc,   // highlighted fill
             0xffdcdcdc }; // menu text
}

// buttonCornerRadius is declared after cornerSize, so cornerSize already holds its default when
// read here. The radius is copied once, and later changes to cornerSize leave buttons as they are.
IosLookAndFeel::IosLookAndFeel (Host host)
    : LookAndFeel_V4 (host == Host::application ? applicationColourScheme() : getDarkColourScheme())
    , buttonCornerRadius (host == Host::plugIn ? static_cast<float> (cornerSize) : applicationButtonCornerRadius)
{
    using juce::Colour;
    // Set after the base class has applied its scheme, so these colours win over it.
    setColour (juce::PopupMenu::backgroundColourId, Colour (popupBackground));
    setColour (juce::PopupMenu::textColourId, Colour (popupText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (popupHighlightedBackground));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (popupHighlightedText));
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightColourId, juce::Colours::darkgrey);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);

    if (host == Host::application)
        setColour (juce::ListBox::backgroundColourId, Colour (listBoxBackground));
}

// fontHeight is a public int: 0 draws at 0.1, and anything above 10000 draws at 10000.
float IosLookAndFeel::clampedFontHeight() const noexcept
{
    return juce::jlimit (minimumFontHeight, maximumFontHeight, static_cast<float> (fontHeight));
}

juce::Path IosLookAndFeel::getButtonBackgroundPath (const juce::Button& button) const
{
    const auto bounds = button.getLocalBounds().toFloat();

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path path;
    // A corner is rounded only when neither of its two edges is connected, so a button connected
    // on the left gets square top-left and bottom-left corners.
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                              buttonCornerRadius, buttonCornerRadius,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return path;
}

void IosLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                           bool, bool)
{
    // Buttons get their hover and press shading from their own class, if at
    // all: the colour handed in is drawn as it is.
    g.setColour (backgroundColour);
    g.fillPath (getButtonBackgroundPath (button));
}

juce::Font IosLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The button's height is ignored; every text button uses the clamped fontHeight.
    return juce::Font (clampedFontHeight());
}

void IosLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> box (x, y, w, h);

    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    // The outline takes the disabled tick colour whether or not the box is ticked.
    g.drawRoundedRectangle (box, tickBoxCorner, tickBoxLine);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        const auto tick = getTickShape (tickShapeSize);
        // Scaled without keeping proportions, so the tick stretches to the box less 4 px on each
        // side and 5 px at top and bottom.
        g.fillPath (tick, tick.getTransformToScaleToFit (box.reduced (tickInsetX, tickInsetY), false));
    }
}

// Left empty, as is the outline below: editors get no background fill and no border.
void IosLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void IosLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void IosLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    // Half a pixel in from each edge, with corners rounded by cornerSize.
    g.fillRoundedRectangle (juce::Rectangle<float> (static_cast<float> (width), static_cast<float> (height)).reduced (0.5f),
                            static_cast<float> (cornerSize));
}

void IosLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                        bool isSeparator, bool isActive, bool isHighlighted, bool, bool,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (separatorInset, 0);
        // Leaves the 1 px line on the area's middle row: a height of 9 drops 4 rows, so the line
        // is row 4 of 0 to 8.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (separatorAlpha));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own text colour, when given, replaces the menu's. It is halved in alpha when
    // inactive, and a highlighted active item uses the highlight colours instead.
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (area.toFloat(), static_cast<float> (cornerSize));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : inactiveItemAlpha));
    }

    // The menu font can only shrink to fontHeight, never grow to it.
    auto font = getPopupMenuFont();
    if (font.getHeight() > clampedFontHeight())
        font.setHeight (clampedFontHeight());

    g.setFont (font);
    // Centred on one line; the icon, tick and submenu flags are never drawn.
    g.drawFittedText (text, area, juce::Justification::centred, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Centred on the item's height but kept at its right end: a shortcut
        // centred on the width would be drawn over the item's own text.
        g.setFont (font.withHeight (font.getHeight() * shortcutFontScale));
        g.drawText (shortcutKeyText, area.reduced (separatorInset, 0), juce::Justification::centredRight, true);
    }
}

void IosLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    // Every item gets the same size, whatever its text or the standard height.
    idealWidth = popupItemWidth;
    idealHeight = popupItemHeight;
}

void IosLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    // The whole combo box is a 1 px line along its bottom row.
    g.setColour (juce::Colour (comboBoxBaseLine));
    g.fillRect (0, height - 1, width, 1);
}

void IosLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (box.getLocalBounds());
    // The label covers the whole box, so its text is centred over the base line.
    label.setFont (getComboBoxFont (box).withHeight (clampedFontHeight()));
    label.setJustificationType (juce::Justification::centred);
}

void IosLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));

    const auto font = label.getLookAndFeel().getLabelFont (label).withHeight (clampedFontHeight());
    g.setFont (font);

    const auto area = box.getLocalBounds();
    // Lines allowed are the box height over the font height, at least one: 35 over 14 gives 2.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, juce::Justification::centred,
                      juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

juce::AlertWindow* IosLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                      const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                                      juce::MessageBoxIconType iconType, int numButtons,
                                                      juce::Component* associatedComponent)
{
    // Built by the base class first; only its text buttons are recoloured afterwards.
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);

    // The framework gives alert and buttons one grey, and buttons here are
    // drawn in their colour alone: without a colour of their own, "Yes",
    // "No" and "Cancel" would look like words on the alert.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (alertButton));
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        }

    return alert;
}
