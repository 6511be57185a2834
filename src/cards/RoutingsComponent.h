#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engines/NamedModule.h"
#include "cards/Routing.h"

class BoardHost;

// Owns every routing of the workspace, in creation order, and shows their rows.
class RoutingsComponent : public juce::Component
{
public:
    explicit RoutingsComponent (BoardHost* owner);
    ~RoutingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // Places row k at (0, 35 k, 372, 30).
    void layoutRows();

    // Keeps the routings fed by a module that is renamed.
    void renameInput (const InputModule& input, const juce::String& to);

    // The rules an input applies to the senders of its routings, in list order.
    // Push: a sender not following a higher priority jumps to the input's time.
    void pushInput (const InputModule& input);
    // Start: every sender starts following at the routing's priority.
    void startInput (const InputModule& input);
    // Release: a sender that followed at this priority or lower chooses again.
    void releaseInput (const InputModule& input);

    BoardHost* owner = nullptr;
    juce::OwnedArray<Routing> routings;

private:
    template <typename Action>
    void forEachRoutingOf (const InputModule& input, Action&& action);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingsComponent)
};
