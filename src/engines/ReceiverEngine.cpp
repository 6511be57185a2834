#include "ReceiverEngine.h"

ReceiverEngine::ReceiverEngine (TimeSource::Clock& clockToUse, ReceiverOutputs& outputsToUse, const juce::String& nameToUse, LogHost* logToUse)
    : clock (clockToUse)
    , outputs (outputsToUse)
    , name (nameToUse)
    , log (logToUse)
{
}

bool ReceiverEngine::setPreRoll (int tenths) noexcept
{
    if (! isAcceptedRoll (tenths))
        return false;
    roller.preRoll = tenths;
    return true;
}

bool ReceiverEngine::setAfterRoll (int tenths) noexcept
{
    if (! isAcceptedRoll (tenths))
        return false;
    roller.afterRoll = tenths;
    return true;
}

void ReceiverEngine::setInputMode (int mode) noexcept
{
    inputMode = juce::isPositiveAndBelow (mode, noMode) ? mode : noMode;
}

//==============================================================================
ReceiverEngine::Outcome ReceiverEngine::tick (const InputReading& reading)
{
    Outcome outcome;

    if (inputState == running)
    {
        if (roller.isLocked())
        {
            if (roller.takeNewLock())
            {
                takeLockedPosition();
                outputs.takeOver();
            }
            else
            {
                chaseCount = runningFrameCount;
            }

            if (ReceiverStatus::isShownRate (roller.getRate().fps))
                outcome.rateToShow = roller.getRate();
        }
        else
        {
            stopRunning (outcome);
        }

        apply (roller.poll (reading, chaseCount, clock.millisecondCounter()));
        advancePosition();
    }
    else
    {
        if (roller.isLocked())
        {
            roller.takeNewLock();
            takeLockedPosition();
            outputs.takeOver();
            status = ReceiverStatus::running;
            inputState = running;
            outcome.started = true;
            outputs.start();
        }

        apply (roller.poll (reading, -1, clock.millisecondCounter()));
    }

    updateRunningFrameCount();
    return outcome;
}

ReceiverEngine::Outcome ReceiverEngine::stopWithoutLock()
{
    Outcome outcome;

    // The roller forgets its lock too, or the next tick would start the
    // module again from the last frame.
    roller.forgetLock();

    if (inputState == running)
        stopRunning (outcome);

    status = ReceiverStatus::stopped;
    return outcome;
}

//==============================================================================
void ReceiverEngine::apply (const Roller::Outcome& outcome)
{
    if (outcome.status != Roller::noStatusChange)
        status = outcome.status;
    if (outcome.showsFramePosition)
        positionMs = roller.getPositionMs();
}

void ReceiverEngine::takeLockedPosition()
{
    lockedFrameCount = roller.getFrameCount();
    lockedPositionMs = roller.getPositionMs();
    positionMs = lockedPositionMs;
    lastAdvanceTime = clock.millisecondCounter();
    chaseCount = roller.getLastCount();
}

void ReceiverEngine::stopRunning (Outcome& outcome)
{
    status = ReceiverStatus::stopped;
    inputState = stopped;
    outcome.stopped = true;
    outputs.release();
}

void ReceiverEngine::advancePosition()
{
    // Unsigned 32-bit arithmetic carries the step across the counter's wrap.
    const auto now = clock.millisecondCounter();
    positionMs += (int) (now - lastAdvanceTime);
    lastAdvanceTime = now;
}

void ReceiverEngine::updateRunningFrameCount()
{
    // The chase compares incoming frames with this count whatever the clock
    // shows. A frame without a real rate leaves the last count.
    const auto rate = roller.getRate();
    if (ReceiverStatus::isShownRate (rate.fps))
        runningFrameCount = frameCountFromMilliseconds (positionMs, rate);
}
