#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The flat, dark look of both the application and the plug-in: buttons whose
// colour says everything, borderless text editors, combo boxes reduced to a
// text over a base line, and rounded dark popup menus with light text.
class IosLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The two deliverables differ only in how round their buttons are and in
    // whether list boxes are darkened.
    enum class Host
    {
        application,
        plugIn
    };

    static constexpr float applicationButtonCornerRadius = 7.0f;

    static constexpr juce::uint32 popupBackground = 0xe6353535;
    static constexpr juce::uint32 popupText = 0xffdcdcdc;
    static constexpr juce::uint32 popupHighlightedBackground = 0xffdcdcdc;
    static constexpr juce::uint32 popupHighlightedText = 0xe6353535;
    static constexpr juce::uint32 listBoxBackground = 0xff282828;
    static constexpr juce::uint32 comboBoxBaseLine = 0xff282828;
    static constexpr juce::uint32 alertButton = 0xff5a5a5a;

    explicit IosLookAndFeel (Host host = Host::application);

    // The application's colours for the framework's own components.
    static ColourScheme applicationColourScheme();

    float getButtonCornerRadius() const noexcept { return buttonCornerRadius; }

    // The outline the button background fills: the button's whole area with
    // only those corners rounded whose two edges are both free.
    juce::Path getButtonBackgroundPath (const juce::Button& button) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // The framework's alert, its buttons in a grey that stands out from it.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    int cornerSize = 10;
    int fontHeight = 14;
    int popupItemWidth = 196;
    int popupItemHeight = 35;

private:
    float clampedFontHeight() const noexcept;

    float buttonCornerRadius;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IosLookAndFeel)
};
