#pragma once

#include "core/TimeSource.h"
#include "engines/GeneratorClock.h"
#include "model/WorkspaceInput.h"

class RoutingTable;

// The generator as an input of the workspace: its transport, and what each
// transport step tells the outputs routed from it. Play pushes the outputs to
// the time it starts from, then starts them; pause and stop release them
// (stop first sends them back to the start time while they still follow it).
// The card shows it and forwards clicks, remote commands and edits to it.
// Message thread only.
class GeneratorInput : public WorkspaceInput
{
public:
    // Told after every change of the transport, whoever made it (a click, a
    // remote command, a document), so that every view shows the same state.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void generatorTransportChanged (GeneratorInput&) = 0;
    };

    // Without `routings` it tells nothing to anyone (a generator outside a workspace).
    GeneratorInput (TimeSource::Clock& clock, RoutingTable* routings, const juce::String& name, int startMs, int timeMs);

    InputKind getKind() const noexcept override { return InputKind::generator; }
    juce::String getModuleName() const override { return name; }
    int getInputState() const override { return transport.isRunning() ? running : stopped; }
    int getInputTimeMs() const override { return transport.getPositionMs(); }
    // Between ticks, counted up to now.
    int currentTimeMs() const override { return transport.currentTimeMs(); }

    const GeneratorClock& getClock() const noexcept { return transport; }
    bool isPlaying() const noexcept { return transport.isRunning(); }
    // Running from the local time of day (until paused, stopped or sent back).
    bool isRunningTimeOfDay() const noexcept { return timeOfDay; }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    // Each returns false, changing nothing, when the generator already is in that state.
    bool play();
    bool pause();
    void stop();
    // Back to the start time, running or not.
    void back();
    // Runs from the local time of day; off, it stops where it is.
    void runTimeOfDay();
    void stopTimeOfDay();
    void setTimeOfDay (bool on) { on ? runTimeOfDay() : stopTimeOfDay(); }

    // Moves the time (remote control) and sends the outputs there.
    void locate (int timeMs);
    // A new start time, which is also where the position goes; nothing is sent.
    void setStartMs (int ms) noexcept { transport.setStartMs (ms); }

    // Brings the position up to now (the owner's ticks).
    void advance() noexcept { transport.advance(); }

    // The routings follow the generator to its new name.
    void rename (const juce::String& newName) override;

    // The rules towards the routed outputs, for the moments the card chooses
    // (a card shown for the first time sends the outputs to its time).
    void pushOutputs();

private:
    void startOutputs();
    void releaseOutputs();
    void transportChanged();

    RoutingTable* routings = nullptr;
    juce::String name;
    GeneratorClock transport;
    bool timeOfDay = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (GeneratorInput)
};
