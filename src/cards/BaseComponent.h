#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_osc/juce_osc.h>

#include "cards/AddComponent.h"
#include "cards/LeftComponent.h"
#include "engines/OscInput.h"
#include "model/InputKind.h"
#include "model/Workspace.h"
#include "model/WorkspaceDocument.h"

class BoardHost;
class SenderComponent;
class ReceiverComponent;

// The workspace board: the input column, the output column, the routings
// drawn between them, OSC control of the generators and the DAW-link socket.
// OSC arrives through OscInput, never through the framework's OSC receiver,
// whose parser a single malformed datagram can make corrupt memory.
class BaseComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Timer,
                      private RoutingTable::Listener
{
public:
    BaseComponent (BoardHost* owner, Workspace& workspace, juce::AudioDeviceManager* devices);
    ~BaseComponent() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void oscMessageReceived (const juce::OSCMessage&);
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    void configureOsc (bool enabled, const juce::String& address, int port);
    void layoutCards();

    // Module creation as the add bar does it; each returns the new module's card
    // or sender, or null (the module discarded) when its column is full.
    LeftComponent* addGenerator (const juce::String& name, int startMs = 0, int timeMs = 0, int displayMode = 0);
    // The receiver comes initialised; its card goes to the bottom of the input column.
    LeftComponent* addReceiver (std::unique_ptr<ReceiverComponent> receiver);
    LeftComponent* addDawLinkReader (const juce::String& name, int displayMode = 0);
    SenderComponent* addSender (std::unique_ptr<SenderComponent> sender);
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

    Workspace& getWorkspace() noexcept { return workspace; }

    bool hasModules() const noexcept { return ! inputCards.isEmpty() || ! outputs.isEmpty(); }
    int getOutputColumnX() const noexcept { return outputColumnX; }
    bool isOscListening() const noexcept { return oscSocket != nullptr; }
    // What configureOsc was last given: the one copy of the workspace's OSC settings.
    OscDocumentSettings getOscSettings() const { return { oscAddress, oscPort, oscEnabled }; }
    int getOscBoundPort() const;
    // Why the last configureOsc that switched OSC on left nothing listening; empty when it listens.
    const juce::String& getOscError() const noexcept { return oscError; }
    OscInput& getOscInput() noexcept { return oscInput; }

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
    static constexpr int dawLinkPort = 5300;
    static constexpr int dawLinkBufferSize = 51;
    static constexpr int dawLinkMinimumDatagram = 15;
    static constexpr int timerPeriodMs = 4;
    // Sixteen thousand datagrams a second, more than a dozen plug-ins on the
    // shortest audio blocks send; a flood beyond it waits in (and overflows)
    // the socket instead of holding the message thread.
    static constexpr int maximumDawLinkReadsPerTick = 64;

    // One datagram as the DAW-link socket hands it over: copied over the
    // start of the board's buffer (bytes a shorter one does not cover stay
    // from the one before) and given to every DAW-link reader. False, with
    // nothing handed on, for one too short to judge: the tick's reading ends there.
    bool takeDawLinkDatagram (const juce::uint8* data, int size);

    // Far above any show (tens of modules), low enough that the program still
    // opens and closes a full workspace within a second or two.
    static constexpr int maximumInputs = 256;
    static constexpr int maximumOutputs = 256;
    bool hasRoomForInput() const noexcept { return inputCards.size() < maximumInputs; }
    bool hasRoomForOutput() const noexcept { return outputs.size() < maximumOutputs; }

private:
    // Shows the card below the other inputs; the board owns it from then on.
    LeftComponent* addInputCard (std::unique_ptr<LeftComponent> card);

    bool deliverDawLinkBuffer (int size);
    void discardDawLinkBacklog();
    int dropZoneOutputAt (juce::Point<int> p, bool requireRoom) const;
    // Never 0: a document may give one output more routings than its zone has pixels.
    int stepFor (int routingCount) const noexcept { return juce::jmax (1, 250 / (routingCount + 1)); }
    // The lines between the columns show the routings.
    void routingAdded (Routing&) override { repaint(); }
    void routingRemoved (Routing&) override { repaint(); }
    void routingChanged (Routing&) override { repaint(); }

    int tickCounter = 0;
    bool hasDawLinkInput = false;
    bool oscEnabled = false;
    juce::String oscAddress { "127.0.0.1" };
    int oscPort = 9001;
    std::unique_ptr<juce::DatagramSocket> oscSocket;
    juce::String oscError;
    OscInput oscInput;
    std::unique_ptr<juce::DatagramSocket> dawLinkSocket;
    juce::String dawLinkAddress { "127.0.0.1" };
    std::array<juce::uint8, dawLinkBufferSize> dawLinkBuffer {};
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
