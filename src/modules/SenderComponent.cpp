#include "SenderComponent.h"

#include "displays/Icons.h"
#include "workspace/LeftComponent.h"
#include "workspace/Routing.h"

SenderComponent::SenderComponent (BaseComponent* boardToUse, juce::AudioDeviceManager* devices, const juce::String& nameToUse)
    : board (boardToUse)
    , audioDeviceManager (devices)
    , name (nameToUse)
{
    juce::Logger::writeToLog ("Creating Sender 01a");
    Icons::setUp (deleteButton, Icons::Kind::cross);
    addAndMakeVisible (deleteButton);
    setSize (400, 275);
}

SenderComponent::~SenderComponent() = default;

void SenderComponent::syncToInput (int timeMs)
{
    lastInputTime = timeMs;
}

void SenderComponent::chooseActiveInput()
{
    int best = noInput;
    int rememberedTime = 0;

    for (auto* routing : routingStack)
    {
        auto* module = routing->input != nullptr ? routing->input->getInputModule() : nullptr;

        if (module != nullptr && module->isLive() && routing->priority < best)
        {
            best = routing->priority;
            rememberedTime = module->inputTimeMs;
        }
    }

    if (best != noInput)
    {
        activePriority = best;
        syncToInput (rememberedTime);
        return;
    }

    activePriority = noInput;

    if (keepRunning)
    {
        holding = isRunning();
        return;
    }

    stopOutput();
}

void SenderComponent::activateRouting (int priority)
{
    if (activePriority < priority)
        return;

    activePriority = priority;
    holding = false;
    startOutput();
    queueTriggerEvent (1);
}

void SenderComponent::queueTriggerEvent (int)
{
}

void SenderComponent::setKeepRunning (bool shouldKeepRunning)
{
    keepRunning = shouldKeepRunning;

    if (holding)
    {
        holding = false;
        chooseActiveInput();
    }
}

void SenderComponent::startOutput()
{
    outputState = 2;
}

void SenderComponent::stopOutput()
{
    outputState = 1;
}
