/*
 * Picks colours for new routings and implements Routing, a list row that also enrols itself in its
 * sender's routing stack. The constructor inserts the routing into the output's routingStack at
 * its priority, or appends it when that index is out of range. The destructor takes it out again
 * and has the output choose its active input anew. Painting fills the routing's colour, adds a
 * green marker while `active` is set, and draws an arrow between the two labels.
 */
#include "Routing.h"

#include "displays/Icons.h"
#include "cards/SenderComponent.h"

namespace
{
const juce::Colour labelColour { 0xff282828 };
const juce::Colour activeMarkerColour { 0xff90ee90 };
} // namespace

RoutingColour chooseRoutingColour (const std::vector<RoutingColour>& existing, juce::Random& random)
{
    const auto n = (int) existing.size();

    // Retries until a draw passes both checks. For example, (100, 100, 150) sums to 350 and is
    // redrawn.
    for (;;)
    {
        RoutingColour c;
        c.red = random.nextInt (256);
        c.green = random.nextInt (256);
        c.blue = random.nextInt (256);

        if (c.red + c.green + c.blue < 400)
            continue;

        if (n == 0)
            return c;

        // Integer division: with 4 existing colours a candidate must be at least 50 away from each
        // one. Above 200 routings this is 0, so the distance check passes every candidate.
        const auto minimumDistance = 200 / n;
        const bool tooClose = std::any_of (existing.begin(), existing.end(), [&] (const RoutingColour& e)
                                           {
                                               const auto dr = c.red - e.red, dg = c.green - e.green, db = c.blue - e.blue;
                                               return (int) std::sqrt ((double) (dr * dr + dg * dg + db * db)) < minimumDistance; });
        if (! tooClose)
            return c;
    }
}

Routing::Routing (juce::String inName, juce::String outName, int r, int g, int b,
                  LeftComponent* inputCard, SenderComponent* outputModule, int priorityToUse)
    : inputName (std::move (inName))
    , outputName (std::move (outName))
    , red (r)
    , green (g)
    , blue (b)
    , priority (priorityToUse)
    , output (outputModule)
    , input (inputCard)
{
    Icons::setUp (deleteButton, Icons::Kind::cross);
    addAndMakeVisible (deleteButton);

    for (auto* label : { &inputLabel, &outputLabel })
    {
        label->setColour (juce::Label::textColourId, labelColour);
        label->setFont (16.0f);
        // Clicks on the labels go through to the row underneath.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    inputLabel.setText (inputName, juce::dontSendNotification);
    outputLabel.setText (outputName, juce::dontSendNotification);

    if (output != nullptr)
    {
        auto& stack = output->routingStack;
        // A negative priority, or one at or beyond the stack size, appends the routing; `priority`
        // itself keeps the value given.
        if (priority < stack.size() && priority >= 0)
            stack.insert (priority, this);
        else
            stack.add (this);
    }

    setSize (rowWidth, rowHeight);
}

Routing::~Routing()
{
    if (output != nullptr)
    {
        output->routingStack.removeFirstMatchingValue (this);
        // Runs after the removal, so the routing being destroyed can no longer be chosen.
        output->chooseActiveInput();
    }
}

void Routing::setInputName (const juce::String& name)
{
    inputName = name;
    inputLabel.setText (name, juce::dontSendNotification);
}

void Routing::setOutputName (const juce::String& name)
{
    outputName = name;
    outputLabel.setText (name, juce::dontSendNotification);
}

void Routing::paint (juce::Graphics& g)
{
    g.setColour (getDrawColour());
    g.fillRect (0, 0, 377, 40);

    if (active)
    {
        g.setColour (activeMarkerColour);
        g.fillRect (0, 0, 12, 40);
    }

    juce::Path arrow;
    arrow.addArrow ({ 170.0f, 16.0f, 190.0f, 16.0f }, 2.0f, 8.0f, 8.0f);
    g.setColour (labelColour);
    g.fillPath (arrow);
}

void Routing::resized()
{
    inputLabel.setBounds (20, 6, 140, 20);
    outputLabel.setBounds (195, 6, 140, 20);
    // Keeps the delete button 37 pixels in from the right edge, whatever the width.
    deleteButton.setBounds (getWidth() - 37, 5, 20, 20);
}
