#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LeftComponent;
class SenderComponent;

struct RoutingColour
{
    int red = 150;
    int green = 150;
    int blue = 150;
};

// Draws until a colour is bright enough (components summing to at least 400)
// and, with n routings present, at least 200 / n away from every one of them,
// so that lines stay tellable apart on the dark board.
RoutingColour chooseRoutingColour (const std::vector<RoutingColour>& existing, juce::Random& random);

// One connection from an input card to a sender; also its row in the routing list.
class Routing : public juce::Component
{
public:
    // Inserts itself into the output's routing stack at `priority` (appended
    // when the stack is shorter) and keeps `priority` as given.
    Routing (juce::String inputName, juce::String outputName, int red, int green, int blue,
             LeftComponent* input, SenderComponent* output, int priority);

    // Leaves the output's stack; the output then chooses its input again.
    ~Routing() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setInputName (const juce::String& name);
    void setOutputName (const juce::String& name);
    RoutingColour getColour() const noexcept { return { red, green, blue }; }
    juce::Colour getDrawColour() const noexcept { return juce::Colour ((juce::uint8) red, (juce::uint8) green, (juce::uint8) blue); }

    juce::String inputName;
    juce::String outputName;
    int red = 100;
    int green = 100;
    int blue = 100;
    juce::ImageButton deleteButton;
    juce::Label inputLabel;
    juce::Label outputLabel;
    bool active = false;
    int priority = 0;
    SenderComponent* output = nullptr;
    LeftComponent* input = nullptr;

    static constexpr int rowWidth = 372;
    static constexpr int rowHeight = 30;
    static constexpr int rowPitch = 35;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Routing)
};
