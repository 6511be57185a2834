#include "InProcessSenders.h"

#include "core/TimeSource.h"

namespace
{
constexpr int routingPriority = 0;
} // namespace

InProcessSenders::Pair::Pair (Workspace& workspace, const Setup& setup, const juce::String& name, const juce::String& destination)
    : generator (TimeSource::systemClock(), &workspace.getRoutings(), "Generator of " + name, setup.startMs, setup.startMs)
    , engine (TimeSource::systemClock(), name, nullptr, &workspace, nullptr)
{
    // The order in which a sender card applies a document's fields.
    engine.setOffsetMs (0);
    engine.chooseMidiOutput ("no midi");
    engine.setArtNetDestination (destination);
    engine.setOutputMode (SenderEngine::artNet, false);
    engine.setFrameRate (setup.rateIndex);
    engine.setKeepRunning (false);

    Routing routing;
    routing.input = &generator;
    routing.output = &engine;
    routing.inputName = generator.getModuleName();
    routing.outputName = name;
    routing.priority = routingPriority;
    workspace.getRoutings().add (routing);
}

InProcessSenders::InProcessSenders (const std::vector<Setup>& setups, const juce::String& destination)
{
    juce::Logger::setCurrentLogger (&quiet);

    for (size_t i = 0; i < setups.size(); ++i)
        pairs.push_back (std::make_unique<Pair> (workspace, setups[i], "Sender " + juce::String ((int) i + 1), destination));
}

InProcessSenders::~InProcessSenders()
{
    // The routings point at the pairs: they go first.
    workspace.getRoutings().clear();
    pairs.clear();
    juce::Logger::setCurrentLogger (nullptr);
}

void InProcessSenders::playAll()
{
    // As the play button does: the outputs jump to its time, it runs, they follow.
    for (auto& pair : pairs)
        pair->generator.play();
}

void InProcessSenders::flushLogs()
{
    for (auto& pair : pairs)
        pair->engine.flushLog();
}

int InProcessSenders::runningCount() const
{
    int running = 0;
    for (const auto& pair : pairs)
        running += pair->engine.isRunning() && pair->engine.isSenderThreadRunning() ? 1 : 0;
    return running;
}
