#pragma once

#include "core/FrameDll.h"
#include "engines/DawLinkReader.h"
#include "log/LogRecord.h"
#include "model/WorkspaceInput.h"

class LogHost;
class RoutingTable;

// The DAW-link reader as an input of the workspace: the engine that follows
// one MVDAWReader instance, the rule from its outcomes to the routed outputs
// (an accepted start or jump pushes them, a start starts them, a stop
// releases them) and one event-log record per accepted label. The workspace
// hands it every datagram of the DAW-link socket and its ageing passes; a
// card, while there is one, shows the outcomes. Message thread only.
class DawLinkInput : public WorkspaceInput
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // After the routings were told.
        virtual void dawLinkChanged (const DawLinkReader::Outcome&) = 0;
    };

    // Without `routings` the input tells nothing to anyone; without `log` it
    // logs nothing.
    DawLinkInput (RoutingTable* routings, LogHost* log, const juce::String& name);

    InputKind getKind() const noexcept override { return InputKind::dawLink; }
    juce::String getModuleName() const override { return name; }
    int getInputState() const override { return reader.inputState; }
    int getInputTimeMs() const override { return reader.inputTimeMs; }

    const DawLinkReader& getReader() const noexcept { return reader; }
    // The host's pace, measured from when its labels arrived.
    const FrameDll& getPace() const noexcept { return pace; }
    void setListener (Listener* l) noexcept { listener = l; }

    // One datagram as the socket read it, of any size, that reached the
    // machine `ageMs` before it was read.
    void handleDatagram (const juce::uint8* data, int size, double ageMs = 0.0);
    // The ageing pass, about every 16 ms.
    void age();

    // The operator's choice of instance.
    void select (int instanceId);
    // A document's choice: followed again once an instance of this name announces itself.
    void selectByName (const juce::String& text);
    // What a document saves: the followed instance's name, or the saved one not seen yet.
    juce::String getInputText() const { return reader.getSelectionText(); }

    void rename (const juce::String& newName) override;

private:
    void apply (const DawLinkReader::Outcome& outcome, double arrivedAtMs);
    void appendLogRecord();

    RoutingTable* routings = nullptr;
    LogHost* log = nullptr;
    juce::String name;
    DawLinkReader reader;
    FrameDll pace;
    Listener* listener = nullptr;
    juce::OwnedArray<LogRecord> pendingLogRecords;

    JUCE_DECLARE_NON_COPYABLE (DawLinkInput)
};
