#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "workspace/Routing.h"

class TopComponent;

// Owns every routing of the workspace, in creation order, and shows their rows.
class RoutingsComponent : public juce::Component
{
public:
    explicit RoutingsComponent (TopComponent* owner);
    ~RoutingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // Places row k at (0, 35 k, 372, 30).
    void layoutRows();

    // Keeps the routings fed by a module that is renamed.
    void renameInput (const juce::String& from, const juce::String& to);

    TopComponent* owner = nullptr;
    juce::OwnedArray<Routing> routings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingsComponent)
};
