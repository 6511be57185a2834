#include "InProcessSenders.h"

#include "core/TimeSource.h"

namespace
{
constexpr int routingPriority = 0;
} // namespace

InProcessSenders::Pair::Pair (const Setup& setup, const juce::String& name, const juce::String& destination)
    : generator (TimeSource::systemClock(), setup.startMs, setup.startMs)
    , engine (TimeSource::systemClock(), name, nullptr, this, nullptr)
{
    // The order in which a sender card applies a document's fields.
    engine.setOffsetMs (0);
    engine.chooseMidiOutput ("no midi");
    engine.setArtNetDestination (destination);
    engine.setOutputMode (SenderEngine::artNet, false);
    engine.setFrameRate (setup.rateIndex);
    engine.setKeepRunning (false);
}

std::vector<OutputHost::Feed> InProcessSenders::Pair::feeds() const
{
    return { { routingPriority, generator.isRunning(), generator.currentTimeMs() } };
}

InProcessSenders::InProcessSenders (const std::vector<Setup>& setups, const juce::String& destination)
{
    juce::Logger::setCurrentLogger (&quiet);

    for (size_t i = 0; i < setups.size(); ++i)
        pairs.push_back (std::make_unique<Pair> (setups[i], "Sender " + juce::String ((int) i + 1), destination));
}

InProcessSenders::~InProcessSenders()
{
    pairs.clear();
    juce::Logger::setCurrentLogger (nullptr);
}

void InProcessSenders::playAll()
{
    // A generator's play: the outputs jump to its time, it runs, they follow.
    for (auto& pair : pairs)
    {
        if (pair->generator.isRunning())
            continue;

        pair->engine.pushInput (routingPriority, pair->generator.currentTimeMs());
        pair->generator.play();
        pair->engine.startInput (routingPriority);
    }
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
