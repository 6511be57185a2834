#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/Routing.h"

// A routing's row in the routing list: its two names, its colour, a mark
// while it is active and its delete button.
class RoutingRow : public juce::Component
{
public:
    explicit RoutingRow (Routing& routing);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The routing changed: names and marks are shown again.
    void refresh();

    Routing& getRouting() const noexcept { return routing; }
    static juce::Colour colourOf (const Routing& r) noexcept { return juce::Colour ((juce::uint8) r.red, (juce::uint8) r.green, (juce::uint8) r.blue); }

    juce::ImageButton deleteButton;
    juce::Label inputLabel;
    juce::Label outputLabel;

    static constexpr int rowWidth = 372;
    static constexpr int rowHeight = 30;
    static constexpr int rowPitch = 35;

private:
    Routing& routing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingRow)
};
