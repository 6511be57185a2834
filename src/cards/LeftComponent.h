#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "model/WorkspaceInput.h"

class BaseComponent;
class FullScreenWindow;
class GeneratorComponent;
class ORVReceiver;
class ReceiverComponent;

// The frame in the board's input column that hosts exactly one input module
// and carries the card's delete button.
class LeftComponent : public juce::Component
{
public:
    // The card of the workspace's `input` (which outlives it), of the input's kind.
    LeftComponent (BaseComponent* board, WorkspaceInput& input, juce::AudioDeviceManager* devices);

    ~LeftComponent() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    // The hosted module's name; "Unknown" for a kind the card cannot host.
    juce::String getInputName() const;

    // The hosted module, whatever its kind.
    WorkspaceInput* getInputModule() const noexcept { return input; }

    // The hosted module's card; null while none is set.
    juce::Component* getModuleCard() const;

    // The hosted module's full-screen view; null while none is set.
    FullScreenWindow* getFullScreenWindow() const;

    GeneratorComponent* getGenerator() const noexcept { return generator.get(); }
    ReceiverComponent* getReceiver() const noexcept { return receiver.get(); }
    ORVReceiver* getDawLinkReader() const noexcept { return dawLinkReader.get(); }
    InputKind getKind() const noexcept { return kind; }

    BaseComponent* board = nullptr;
    juce::ImageButton deleteButton;
    int centreY = 0;

private:
    std::unique_ptr<GeneratorComponent> generator;
    std::unique_ptr<ORVReceiver> dawLinkReader;
    std::unique_ptr<ReceiverComponent> receiver;
    WorkspaceInput* input = nullptr;
    InputKind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftComponent)
};
