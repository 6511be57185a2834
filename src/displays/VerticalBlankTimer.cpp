#include "VerticalBlankTimer.h"

#include "core/TimeSource.h"

namespace
{
// Half of the fastest blank the framework runs (100 per second).
constexpr juce::uint32 blankSlackMs = 5;
} // namespace

VerticalBlankTimer::VerticalBlankTimer (juce::Component& owner, std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun))
    , blank (
          owner, [this]
          { onBlank(); },
          false)
{
}

VerticalBlankTimer::~VerticalBlankTimer()
{
    stopTimer();
}

void VerticalBlankTimer::startTimer (int newPeriodMs)
{
    periodMs = std::max (1, newPeriodMs);
    lastRunMs = TimeSource::millisecondCounter();
    blank.start();

    if (blank.isOnVerticalBlank())
        juce::Timer::stopTimer();
    else
        juce::Timer::startTimer (periodMs);
}

void VerticalBlankTimer::stopTimer()
{
    periodMs = 0;
    blank.stop();
    juce::Timer::stopTimer();
}

void VerticalBlankTimer::onBlank()
{
    if (! blank.isOnVerticalBlank())
    {
        // Out of its window: the plain timer takes over from here.
        juce::Timer::startTimer (periodMs);
        return;
    }

    // Checked first: stopping takes the framework's timer lock, at every blank.
    if (juce::Timer::isTimerRunning())
        juce::Timer::stopTimer();

    if (TimeSource::millisecondCounter() - lastRunMs + blankSlackMs >= (juce::uint32) periodMs)
        run();
}

void VerticalBlankTimer::timerCallback()
{
    if (blank.isOnVerticalBlank())
    {
        // Back in a window: the blank runs it from now on.
        juce::Timer::stopTimer();
        return;
    }

    run();
}

void VerticalBlankTimer::run()
{
    lastRunMs = TimeSource::millisecondCounter();
    callback();
}
