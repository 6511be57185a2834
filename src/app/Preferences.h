#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AudioSetup.h"
#include "app/LayoutSettings.h"
#include "app/TriggerSettings.h"

class TopComponent;
class BaseComponent;

// The content of the "Preferences" window: a column of three tabs and their
// pages, "Audio", "External" and "Appearance".
class Preferences : public juce::Component,
                    public juce::Button::Listener
{
public:
    enum Tab
    {
        audioTab = 0,
        externalTab = 1,
        appearanceTab = 2
    };

    static constexpr int tabWidth = 100;
    static constexpr int tabHeight = 29;
    static constexpr int tabPitch = 30;

    // `userFolder` holds the audio configuration and the diagnostic log.
    Preferences (TopComponent* owner, juce::AudioDeviceManager& devices, const juce::File& userFolder);
    ~Preferences() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    void setBoard (BaseComponent* board);

    Tab getSelectedTab() const noexcept { return selectedTab; }
    // Whether its window is on screen: pages that poll do so only then.
    void setWindowShowing (bool showing);

    AudioSetup& getAudioSetup() noexcept { return audioSetup; }
    TriggerSettings& getTriggerSettings() noexcept { return triggerSettings; }
    LayoutSettings& getLayoutSettings() noexcept { return layoutSettings; }

    std::array<juce::TextButton, 3> tabButtons;

private:
    void select (Tab tab);
    void updateActivePages();

    AudioSetup audioSetup;
    TriggerSettings triggerSettings;
    LayoutSettings layoutSettings;
    Tab selectedTab = audioTab;
    bool windowShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preferences)
};
