/*
 * Runs the generator's transport and turns each step into the routing table's push, start and
 * release calls for this input's outputs. The steps share one order: move the transport, push the
 * outputs to the new position, change the running state, start or release the outputs, and notify
 * listeners last so views see the finished state. Only runTimeOfDay sets the time-of-day flag;
 * pause, stop, back and stopTimeOfDay clear it.
 */
#include "GeneratorInput.h"

#include "model/RoutingTable.h"

GeneratorInput::GeneratorInput (TimeSource::Clock& clock, RoutingTable* routingsToUse, const juce::String& nameToUse, int startMs, int timeMs)
    : routings (routingsToUse)
    , name (nameToUse)
    , transport (clock, startMs, timeMs)
{
}

void GeneratorInput::pushOutputs()
{
    if (routings != nullptr)
        routings->pushInput (*this);
}

void GeneratorInput::startOutputs()
{
    if (routings != nullptr)
        routings->startInput (*this);
}

void GeneratorInput::releaseOutputs()
{
    if (routings != nullptr)
        routings->releaseInput (*this);
}

void GeneratorInput::transportChanged()
{
    listeners.call ([this] (Listener& l)
                    { l.generatorTransportChanged (*this); });
}

bool GeneratorInput::play()
{
    if (transport.isRunning())
        return false;

    pushOutputs();
    // Pushed before the transport runs, so the outputs first jump to the stopped position and then
    // start from it.
    transport.play();
    startOutputs();
    transportChanged();
    return true;
}

bool GeneratorInput::pause()
{
    if (! transport.pause())
        return false;

    timeOfDay = false;
    releaseOutputs();
    transportChanged();
    return true;
}

void GeneratorInput::stop()
{
    // The outputs are sent to the start time while this input is still
    // theirs, then released.
    transport.locate (transport.getStartMs());
    pushOutputs();
    transport.stop();
    timeOfDay = false;
    releaseOutputs();
    transportChanged();
}

void GeneratorInput::back()
{
    transport.locate (transport.getStartMs());
    timeOfDay = false;
    pushOutputs();
    transportChanged();
}

void GeneratorInput::runTimeOfDay()
{
    transport.locate (transport.timeOfDayMs());
    pushOutputs();
    transport.play();
    timeOfDay = true;
    startOutputs();
    transportChanged();
}

void GeneratorInput::stopTimeOfDay()
{
    // Advanced first, so the outputs are pushed to the position reached now rather than the one
    // from the last tick.
    transport.advance();
    pushOutputs();
    transport.pause();
    timeOfDay = false;
    releaseOutputs();
    transportChanged();
}

void GeneratorInput::locate (int timeMs)
{
    transport.locate (timeMs);
    pushOutputs();
    transportChanged();
}

void GeneratorInput::rename (const juce::String& newName)
{
    if (routings != nullptr)
        routings->renameInput (*this, newName);
    name = newName;
}
