#include "LeftComponent.h"

#include "cards/GeneratorComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/ReceiverComponent.h"
#include "displays/Icons.h"

LeftComponent::LeftComponent (BaseComponent* boardToUse, InputKind kindToUse, juce::AudioDeviceManager* devices)
    : board (boardToUse)
    , audioDeviceManager (devices)
    , kind (kindToUse)
{
    Icons::setUp (deleteButton, Icons::Kind::cross);
    addAndMakeVisible (deleteButton);
}

LeftComponent::LeftComponent (BaseComponent* boardToUse, const juce::String& name, int startMs, int timeMs, int displayMode)
    : LeftComponent (boardToUse, InputKind::generator, nullptr)
{
    generator = std::make_unique<GeneratorComponent> (board, name, startMs, timeMs, displayMode);
    addAndMakeVisible (*generator);
    deleteButton.toFront (false);
}

LeftComponent::LeftComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, std::unique_ptr<ReceiverComponent> receiverToHost)
    : LeftComponent (boardToUse, InputKind::receiver, devices)
{
    receiver = std::move (receiverToHost);
    addAndMakeVisible (*receiver);
    deleteButton.toFront (false);
}

LeftComponent::LeftComponent (BaseComponent* boardToUse, const juce::String& name, int displayMode)
    : LeftComponent (boardToUse, InputKind::dawLink, nullptr)
{
    dawLinkReader = std::make_unique<ORVReceiver> (board, name, displayMode);
    addAndMakeVisible (*dawLinkReader);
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
            if (auto* module = getInputModule())
                return module->getModuleName();
            return {};
    }

    return "Unknown";
}

InputModule* LeftComponent::getInputModule() const
{
    if (kind == InputKind::generator)
        return generator != nullptr ? &generator->getInput() : nullptr;

    if (kind == InputKind::receiver)
        return receiver.get();

    if (kind == InputKind::dawLink)
        return dawLinkReader.get();

    return nullptr;
}

void LeftComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (auto* card = getModuleCard())
        card->setBounds (0, 0, w, h);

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
