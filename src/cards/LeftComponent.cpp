/*
 * Hosts one workspace input's card in the board's input column. The constructor picks the card
 * type once, by testing the input's dynamic type as a generator, receiver or DAW-link input. At
 * most one of the three card pointers is ever set, and getModuleCard and getFullScreenWindow probe
 * them in the same order, so callers need not know the kind. The card fills the whole frame, and
 * the delete button is kept on top of it.
 */
#include "LeftComponent.h"

#include "cards/GeneratorComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/ReceiverComponent.h"
#include "displays/Icons.h"

LeftComponent::LeftComponent (BaseComponent* boardToUse, WorkspaceInput& inputToHost, juce::AudioDeviceManager* devices)
    : board (boardToUse)
    , input (&inputToHost)
    , kind (inputToHost.getKind())
{
    Icons::setUp (deleteButton, Icons::Kind::cross);
    addAndMakeVisible (deleteButton);

    // An input that matches none of the three types leaves every card pointer null: the frame then
    // shows only the delete button, and getModuleCard returns null.
    if (auto* g = dynamic_cast<GeneratorInput*> (input))
    {
        generator = std::make_unique<GeneratorComponent> (board, *g);
    }
    else if (auto* r = dynamic_cast<ReceiverInput*> (input))
    {
        receiver = std::make_unique<ReceiverComponent> (board, devices, *r);
        juce::Logger::writeToLog ("Creating Receiver 01b");
        // The receiver card's constructor only sets its size, so its controls exist only after
        // initialize, and this call has to come before the card is shown.
        receiver->initialize();
    }
    else if (auto* d = dynamic_cast<DawLinkInput*> (input))
    {
        dawLinkReader = std::make_unique<ORVReceiver> (board, *d);
    }

    if (auto* card = getModuleCard())
        addAndMakeVisible (*card);
    // The card was added after the button and so lies above it; this brings the button back over
    // the card.
    deleteButton.toFront (false);
}

LeftComponent::~LeftComponent()
{
    receiver.reset();
    dawLinkReader.reset();
    generator.reset();
}

juce::String LeftComponent::getInputName() const
{
    switch (kind)
    {
        case InputKind::receiver:
        case InputKind::generator:
        case InputKind::dawLink:
            // All three kinds report the hosted input's own name, and an absent module gives an
            // empty string; a kind value outside these cases falls out of the switch.
            if (auto* module = getInputModule())
                return module->getModuleName();
            return {};
    }

    return "Unknown";
}

void LeftComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (auto* card = getModuleCard())
        card->setBounds (0, 0, w, h);

    // The button sits 20 px in from the top and right edges: on a 350 px wide card its x is 300.
    deleteButton.setBounds (w - 50, 20, 30, 30);
}

juce::Component* LeftComponent::getModuleCard() const
{
    if (generator != nullptr)
        return generator.get();
    if (receiver != nullptr)
        return receiver.get();
    return dawLinkReader.get();
}

FullScreenWindow* LeftComponent::getFullScreenWindow() const
{
    if (generator != nullptr)
        return &generator->getFullScreenWindow();
    if (receiver != nullptr)
        return &receiver->getFullScreenWindow();
    if (dawLinkReader != nullptr)
        return &dawLinkReader->getFullScreenWindow();
    return nullptr;
}
