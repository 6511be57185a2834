#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/Preferences.h"

// The "Preferences" window: shown and hidden by its command, hidden by its
// close button and by Escape; it is never destroyed while the program runs.
class PreferencesWindow : public juce::DocumentWindow,
                          public juce::KeyListener
{
public:
    static constexpr int width = 600;
    static constexpr int height = 440;

    PreferencesWindow (TopComponent* owner, juce::AudioDeviceManager& devices, const juce::File& userFolder);
    ~PreferencesWindow() override;

    void closeButtonPressed() override;
    void visibilityChanged() override;
    using juce::DocumentWindow::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Shows the window centred on a point of the screen, in front.
    void showCentredOn (juce::Point<int> screenCentre);

    Preferences& getPreferences() noexcept { return preferences; }

private:
    Preferences preferences;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencesWindow)
};
