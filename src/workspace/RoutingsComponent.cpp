/*
 * Holds the routing rows in a list whose order sets their vertical position. It renames inputs
 * across them and removes them newest first when destroyed.
 */
#include "RoutingsComponent.h"

RoutingsComponent::RoutingsComponent (TopComponent* ownerToUse)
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

void RoutingsComponent::renameInput (const juce::String& from, const juce::String& to)
{
    // Every routing that names the old input is updated, duplicates included.
    for (auto* routing : routings)
        if (routing->inputName == from)
            routing->setInputName (to);
}

void RoutingsComponent::layoutRows()
{
    // Row k sits at k times rowPitch from the top, so removing or adding a row needs another
    // layoutRows call.
    for (int k = 0; k < routings.size(); ++k)
        routings[k]->setBounds (0, Routing::rowPitch * k, Routing::rowWidth, Routing::rowHeight);
}
