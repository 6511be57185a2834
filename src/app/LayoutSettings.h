#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

class TopComponent;

// The "Appearance" page: the colour mode of every full-screen view and the
// views that open full screen on the two displays after a document load.
class LayoutSettings : public juce::Component,
                       public juce::Button::Listener
{
public:
    static constexpr int numColourModes = 5;
    inline static const juce::String noComponentText { "No Component selected" };

    explicit LayoutSettings (TopComponent* owner);
    ~LayoutSettings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // The mode read from the settings file: 0 to 4 switches on its toggle; any
    // value is stored (and the owner hands it to the views in any case).
    void showColourMode (int mode);
    int getColourMode() const noexcept { return colourMode; }

    // Toggles from the flags, lists from the names (inputs, then outputs, in
    // board order), selections from the names the owner holds.
    void refreshBootComponentChoices (const juce::StringArray& moduleNames,
                                      bool primaryOn, const juce::String& primaryName,
                                      bool secondaryOn, const juce::String& secondaryName);

    // What the document writer saves: the controls as the operator left them.
    struct BootSelection
    {
        bool primaryOn = false;
        juce::String primaryName;
        bool secondaryOn = false;
        juce::String secondaryName;
    };
    BootSelection getBootSelection() const;

    juce::Label titleLabel { {}, "Fullscreen Settings" };
    std::array<juce::ToggleButton, numColourModes> colourModeToggles;
    juce::ToggleButton primaryBootToggle { "Boot fullscreen on primary display" };
    juce::ToggleButton secondaryBootToggle { "Boot fullscreen on secondary display" };
    juce::ComboBox primaryBootChoice;
    juce::ComboBox secondaryBootChoice;

private:
    TopComponent* owner = nullptr;
    int colourMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutSettings)
};
