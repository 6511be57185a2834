#pragma once

#include <vector>

#include <juce_core/juce_core.h>

class InputModule;
class SenderEngine;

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

// One connection from an input to an output, as the workspace keeps it. Its
// priority is the one the output's rules act on (0 leads); a document may
// give one beyond the output's stack, and it is kept as given.
struct Routing
{
    InputModule* input = nullptr;
    SenderEngine* output = nullptr;
    // The names the document stores; they follow renames of either end.
    juce::String inputName;
    juce::String outputName;
    int red = 150;
    int green = 150;
    int blue = 150;
    int priority = 0;
    // The input is live and the output follows it at this priority.
    bool active = false;

    RoutingColour getColour() const noexcept { return { red, green, blue }; }
};
