/*
 * Draws the add bar and switches it between two states: collapsed, with only the "+" button shown,
 * and expanded, with four joined module buttons and a close button. The open button's visibility
 * is the one piece of state. isCollapsed reads it, paint narrows the bar to match it, and
 * buttonClicked sets it. Any click except one on the open button collapses the bar again, so
 * picking a module also closes it. The board listens to the same module buttons and acts on the
 * pick.
 */
#include "AddComponent.h"

#include "displays/Icons.h"

namespace
{
const juce::Colour barColour { 0xff2d2d2d };
const juce::Colour buttonColour { 0xff464646 };
const juce::Colour buttonTextColour { 0xff282828 };
constexpr float barCornerSize = 15.0f;
constexpr int collapsedWidth = 50;
} // namespace

AddComponent::AddComponent()
{
    Icons::setUp (openButton, Icons::Kind::plus);
    Icons::setUp (closeButton, Icons::Kind::cross);
    addAndMakeVisible (openButton);
    // The close button starts hidden; setExpanded shows it together with the module buttons.
    addChildComponent (closeButton);
    openButton.addListener (this);
    closeButton.addListener (this);

    // Connected edges make the four buttons draw as one segmented strip: the first joins only on
    // its right, the two middle ones on both sides, the last only on its left.
    generatorButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    receiverButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    orvButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    senderButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    const auto highlight = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TextEditor::highlightColourId);

    for (auto* button : { &generatorButton, &receiverButton, &orvButton, &senderButton })
    {
        // Each button points at this component's own look-and-feel member, and the destructor
        // clears that pointer again.
        button->setLookAndFeel (&lookAndFeel);
        button->setColour (juce::TextButton::buttonColourId, buttonColour);
        button->setColour (juce::TextButton::textColourOffId, buttonTextColour);
        button->setColour (juce::TextButton::buttonOnColourId, highlight);
        button->addListener (this);
        addChildComponent (*button);
    }
}

AddComponent::~AddComponent()
{
    // Without this, the buttons would still hold a pointer to the lookAndFeel member once it is
    // destroyed.
    for (auto* button : { &generatorButton, &receiverButton, &orvButton, &senderButton })
        button->setLookAndFeel (nullptr);
}

void AddComponent::paint (juce::Graphics& g)
{
    g.setColour (barColour);
    // Collapsed, only the leftmost 50 pixels are filled, which is enough to frame the 30-pixel
    // open button at x 10.
    const auto width = isCollapsed() ? collapsedWidth : getWidth();
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) getHeight(), barCornerSize);
}

void AddComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Fixed positions with 1-pixel gaps: Generator 0–72, Receiver 73–144, ORV 145–202, Sender
    // 203–270.
    generatorButton.setBounds (0, 0, 72, 40);
    receiverButton.setBounds (73, 0, 71, 40);
    orvButton.setBounds (145, 0, 57, 40);
    senderButton.setBounds (203, 0, 67, 40);
    closeButton.setBounds (w - 26, 5, 20, 20);
    openButton.setBounds (10, h / 2 - 15, 30, 30);
}

void AddComponent::setExpanded (bool expanded)
{
    openButton.setVisible (! expanded);
    for (auto* button : { &generatorButton, &receiverButton, &orvButton, &senderButton })
        button->setVisible (expanded);
    closeButton.setVisible (expanded);
}

void AddComponent::buttonClicked (juce::Button* button)
{
    // Opening expands the bar; the close button or any module button collapses it.
    setExpanded (button == &openButton);
    repaint();
}
