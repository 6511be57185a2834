#include "RoutingsComponent.h"

#include "cards/SenderComponent.h"
#include "cards/LeftComponent.h"

RoutingsComponent::RoutingsComponent (BoardHost* ownerToUse)
    : owner (ownerToUse)
{
}

RoutingsComponent::~RoutingsComponent()
{
    // Newest first, so that each sender re-chooses against the routings still present.
    while (! routings.isEmpty())
        routings.removeLast();
}

void RoutingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff252525));
}

void RoutingsComponent::renameInput (const InputModule& input, const juce::String& to)
{
    // By the module, not by its old name: two inputs may share a name.
    for (auto* routing : routings)
        if (routing->input != nullptr && routing->input->getInputModule() == &input)
            routing->setInputName (to);
}

void RoutingsComponent::layoutRows()
{
    for (int k = 0; k < routings.size(); ++k)
        routings[k]->setBounds (0, Routing::rowPitch * k, Routing::rowWidth, Routing::rowHeight);
}

template <typename Action>
void RoutingsComponent::forEachRoutingOf (const InputModule& input, Action&& action)
{
    for (auto* routing : routings)
        if (routing->input != nullptr && routing->input->getInputModule() == &input && routing->output != nullptr)
            action (*routing, *routing->output);
}

void RoutingsComponent::pushInput (const InputModule& input)
{
    // One reading for every output: a running input's time moves between
    // reads, and outputs fed by one input must land on the same frame.
    const auto timeMs = input.currentTimeMs();
    forEachRoutingOf (input, [timeMs] (Routing& routing, SenderComponent& sender)
                      { sender.getEngine().pushInput (routing.priority, timeMs); });
}

void RoutingsComponent::startInput (const InputModule& input)
{
    forEachRoutingOf (input, [] (Routing& routing, SenderComponent& sender)
                      {
                          sender.getEngine().startInput (routing.priority);
                          routing.active = true;
                          routing.repaint(); });
}

void RoutingsComponent::releaseInput (const InputModule& input)
{
    forEachRoutingOf (input, [] (Routing& routing, SenderComponent& sender)
                      {
                          sender.getEngine().releaseInput (routing.priority);
                          routing.active = false;
                          routing.repaint(); });
}
