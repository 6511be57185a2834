/*
 * Draws a row for a Routing that it only references, reading the names, colour and active flag
 * from it. The labels copy the names only when refresh() runs, so a change of name shows only
 * after a call to refresh(). The colour and the active marker are read afresh at each paint.
 */
#include "RoutingRow.h"

#include "displays/Icons.h"

namespace
{
const juce::Colour labelColour { 0xff282828 };
const juce::Colour activeMarkerColour { 0xff90ee90 };
} // namespace

RoutingRow::RoutingRow (Routing& routingToShow)
    : routing (routingToShow)
{
    Icons::setUp (deleteButton, Icons::Kind::cross);
    addAndMakeVisible (deleteButton);

    for (auto* label : { &inputLabel, &outputLabel })
    {
        label->setColour (juce::Label::textColourId, labelColour);
        label->setFont (16.0f);
        // Clicks on the labels go through to the row, so the whole row stays one click target.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    // Fills the labels from the routing before the first paint.
    refresh();
    setSize (rowWidth, rowHeight);
}

void RoutingRow::refresh()
{
    inputLabel.setText (routing.inputName, juce::dontSendNotification);
    outputLabel.setText (routing.outputName, juce::dontSendNotification);
    repaint();
}

void RoutingRow::paint (juce::Graphics& g)
{
    // The colour is read from the routing at each paint, so a change of colour shows on the next
    // repaint without refresh().
    g.setColour (colourOf (routing));
    g.fillRect (0, 0, 377, 40);

    if (routing.active)
    {
        g.setColour (activeMarkerColour);
        g.fillRect (0, 0, 12, 40);
    }

    juce::Path arrow;
    arrow.addArrow ({ 170.0f, 16.0f, 190.0f, 16.0f }, 2.0f, 8.0f, 8.0f);
    g.setColour (labelColour);
    g.fillPath (arrow);
}

void RoutingRow::resized()
{
    inputLabel.setBounds (20, 6, 140, 20);
    outputLabel.setBounds (195, 6, 140, 20);
    deleteButton.setBounds (getWidth() - 37, 5, 20, 20);
}
