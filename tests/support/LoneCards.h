#pragma once

#include "cards/GeneratorComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "core/TimeSource.h"

// Cards outside any board, each over a module of its own that lives exactly
// as long as the card (the module is a base, so it is built first and goes
// last). The tests of a card's own behaviour use them.
namespace LoneCards
{
struct OwnOutput
{
    OwnOutput (const juce::String& name, juce::AudioDeviceManager* devices)
        : ownOutput (TimeSource::systemClock(), settingsNamed (name), nullptr, nullptr, devices)
    {
    }

    static WorkspaceOutput::Settings settingsNamed (const juce::String& name)
    {
        WorkspaceOutput::Settings s;
        s.name = name;
        return s;
    }

    WorkspaceOutput ownOutput;
};

struct OwnGenerator
{
    OwnGenerator (const juce::String& name, int startMs, int timeMs, int displayMode)
        : ownGenerator (TimeSource::systemClock(), nullptr, name, startMs, timeMs)
    {
        ownGenerator.setDisplayMode (displayMode);
    }

    GeneratorInput ownGenerator;
};

struct OwnDawLinkInput
{
    OwnDawLinkInput (const juce::String& name, int displayMode)
        : ownInput (nullptr, nullptr, name)
    {
        ownInput.setDisplayMode (displayMode);
    }

    DawLinkInput ownInput;
};
} // namespace LoneCards

class LoneSender : private LoneCards::OwnOutput,
                   public SenderComponent
{
public:
    explicit LoneSender (const juce::String& name, juce::AudioDeviceManager* devices = nullptr)
        : OwnOutput (name, devices)
        , SenderComponent (nullptr, devices, ownOutput)
    {
    }
};

class LoneGenerator : private LoneCards::OwnGenerator,
                      public GeneratorComponent
{
public:
    LoneGenerator (const juce::String& name, int startMs = 0, int timeMs = 0, int displayMode = 0)
        : OwnGenerator (name, startMs, timeMs, displayMode)
        , GeneratorComponent (nullptr, ownGenerator)
    {
    }
};

class LoneDawLinkCard : private LoneCards::OwnDawLinkInput,
                        public ORVReceiver
{
public:
    explicit LoneDawLinkCard (const juce::String& name, int displayMode = 0)
        : OwnDawLinkInput (name, displayMode)
        , ORVReceiver (nullptr, ownInput)
    {
    }
};
