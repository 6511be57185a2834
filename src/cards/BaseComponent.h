#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_osc/juce_osc.h>

#include "cards/AddComponent.h"
#include "cards/LeftComponent.h"
#include "engines/OscPort.h"
#include "model/InputKind.h"
#include "model/Workspace.h"

class BoardHost;
class SenderComponent;
class ReceiverComponent;

// The workspace board: a view over the workspace, with a card in the input
// column for each input, one in the output column for each output, and the
// routings drawn between them. It owns the OSC port, whose messages drive
// its generators.
class BaseComponent : public juce::Component,
                      public juce::Button::Listener,
                      private RoutingTable::Listener,
                      private Workspace::Listener
{
public:
    BaseComponent (BoardHost* owner, Workspace& workspace, juce::AudioDeviceManager* devices);
    ~BaseComponent() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;

    void layoutCards();

    // Module creation as the add bar does it: the workspace gets the module and
    // the board its card. Each returns the card, or null (nothing added) when
    // the column is full.
    LeftComponent* addGenerator (const juce::String& name, int startMs = 0, int timeMs = 0, int displayMode = 0);
    LeftComponent* addReceiver (const ReceiverInput::Settings& settings);
    LeftComponent* addDawLinkReader (const juce::String& name, int displayMode = 0);
    SenderComponent* addSender (const WorkspaceOutput::Settings& settings);
    // A new module of that name, as the add bar makes it.
    LeftComponent* addReceiver (const juce::String& name, int inputMode = ReceiverEngine::audioMode, int preRoll = 10, int afterRoll = 10);
    SenderComponent* addSender (const juce::String& name);
    void deleteInputCard (LeftComponent* card);
    void deleteSender (SenderComponent* sender);
    void deleteRouting (Routing* routing);
    void deleteAllModules();

    juce::String nextInputName (const juce::String& prefix) const;
    juce::String nextSenderName() const;

    // A routing from an input card to a sender at a drop index, created as a drag
    // creates it. Null when refused (five routings already, or a duplicate).
    Routing* connect (int inputIndex, int outputIndex, int dropIndex);

    // The routing dropped at `slot` of an output's stack moves to `newIndex`.
    void moveRouting (int outputIndex, int slot, int newIndex);

    // The routings into a sender, in stack order.
    juce::Array<Routing*> stackOf (const SenderComponent& sender) const;
    // The card hosting an input module; null for none.
    LeftComponent* cardOf (const InputModule* module) const noexcept;
    SenderComponent* cardOf (const WorkspaceOutput& output) const noexcept;

    Workspace& getWorkspace() noexcept { return workspace; }

    bool hasModules() const noexcept { return ! inputCards.isEmpty() || ! outputs.isEmpty(); }
    int getOutputColumnX() const noexcept { return outputColumnX; }
    OscPort& getOscPort() noexcept { return workspace.getOscPort(); }
    const OscPort& getOscPort() const noexcept { return workspace.getOscPort(); }
    DawLinkSocket& getDawLinkSocket() noexcept { return workspace.getDawLinkSocket(); }

    BoardHost* owner = nullptr;
    Workspace& workspace;
    juce::OwnedArray<LeftComponent> inputCards;
    juce::OwnedArray<SenderComponent> outputs;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    std::vector<int> inputAnchorX, inputCentreY, outputAnchorX, outputCentreY;
    AddComponent addBar;

    static constexpr int columnTop = 0;
    static constexpr int anchorTolerance = 5;
    static constexpr int anchorSize = 20;
    static constexpr int outputCardHeight = 275;
    static constexpr int inputCardHeight = 200;
    static constexpr int inputAnchorXPosition = 368;

    static constexpr int maximumInputs = Workspace::maximumInputs;
    static constexpr int maximumOutputs = Workspace::maximumOutputs;
    bool hasRoomForInput() const noexcept { return workspace.hasRoomForInput(); }
    bool hasRoomForOutput() const noexcept { return workspace.hasRoomForOutput(); }

private:
    // Workspace::Listener: a card for each module, in the workspace's order.
    void inputAdded (WorkspaceInput&) override;
    void inputRemoving (WorkspaceInput&) override;
    void outputAdded (WorkspaceOutput&) override;
    void outputRemoving (WorkspaceOutput&) override;
    void dawLinkRead() override;

    int dropZoneOutputAt (juce::Point<int> p, bool requireRoom) const;
    // Never 0: a document may give one output more routings than its zone has pixels.
    int stepFor (int routingCount) const noexcept { return juce::jmax (1, 250 / (routingCount + 1)); }
    // The lines between the columns show the routings.
    void routingAdded (Routing&) override { repaint(); }
    void routingRemoved (Routing&) override { repaint(); }
    void routingChanged (Routing&) override { repaint(); }

    bool clearing = false;
    int lastPointerX = 0, lastPointerY = 0;
    bool connectingStarted = false;
    bool connectingNewRouting = false;
    bool movingRouting = false;
    int dragSourceInput = 0;
    int dragTargetOutput = 0;
    int dragSourceSlot = 0;
    int insertIndex = 0;
    int outputColumnX = 425;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseComponent)
};
