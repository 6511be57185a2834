#include "ReceiverEngine.h"

#include "codecs/CodecLog.h"

#include <cmath>

ReceiverEngine::ReceiverEngine (TimeSource::Clock& clockToUse, ReceiverOutputs& outputsToUse, const juce::String& nameToUse,
                                LogHost* logToUse, juce::AudioDeviceManager* devices)
    : clock (clockToUse)
    , outputs (outputsToUse)
    , name (nameToUse)
    , log (logToUse)
    , audioDevices (devices)
{
    artNet.setOwner (this);
    mtc.setOwner (this);
    ltc.setOwner (this);
}

ReceiverEngine::~ReceiverEngine()
{
    if (audioDevices != nullptr)
        audioDevices->removeAudioCallback (&ltc);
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

void ReceiverEngine::setInputMode (int mode)
{
    inputMode = juce::isPositiveAndBelow (mode, noMode) ? mode : noMode;

    // Listening again replaces the socket, so that a changed interface takes effect.
    artNet.listen (inputMode == networkMode);

    if (audioDevices != nullptr)
    {
        if (inputMode == audioMode)
            audioDevices->addAudioCallback (&ltc);
        else
            audioDevices->removeAudioCallback (&ltc);
    }
}

//==============================================================================
InputReading ReceiverEngine::readInput()
{
    InputReading reading;

    switch (inputMode)
    {
        case audioMode:
            readDecoder (ltc, reading);
            // Read after the frame and before the clock: a frame decoded in
            // between then makes the silence shorter, never negative.
            reading.lastFrameTime = (std::uint32_t) ltc.lastFrameTime.load();
            if (reading.arrived && reading.rate.has_value() && ReceiverStatus::isShownRate (reading.rate->fps))
            {
                // An LTC label is known once its sync word has passed, a whole
                // frame after the frame began; the decoder knows that instant
                // to the sample, else it is a frame before the decode.
                const auto decodedAgo = (double) (clock.millisecondCounter() - reading.lastFrameTime);
                const auto began = ltc.frameBeganMs.load();
                reading.frameBeganMs = began >= 0.0 ? began : clock.highResolutionMs() - decodedAgo - 1000.0 / framePeriodRate (*reading.rate);
            }
            break;
        case midiMode:
            readDecoder (mtc, reading);
            reading.lastFrameTime = (std::uint32_t) mtc.lastFrameTime.load();
            // A cycle's label is the time at which its piece 0 came.
            if (const auto began = mtc.frameBeganMs.load(); reading.arrived && began >= 0.0)
                reading.frameBeganMs = began;
            break;
        case networkMode:
            // The rate is published before the read: a packet that changes
            // it shows the new rate from the next tick on, while its own
            // count and position are already converted with it. The
            // decoder hands its records to the event log as it reads them.
            reading.rate = FrameRate { (int) artNet.rate, artNet.dropFrame };
            if (artNet.poll())
            {
                reading.arrived = true;
                reading.frameCount = artNet.frameCount;
                reading.positionMs = artNet.positionMs;
                reading.frameBeganMs = clock.highResolutionMs() - artNet.lastArrivalAgeMs;
            }
            reading.lastFrameTime = (std::uint32_t) artNet.lastFrameTime.load();
            break;
        default:
            break;
    }

    return reading;
}

template <typename Decoder>
void ReceiverEngine::readDecoder (Decoder& decoder, InputReading& reading)
{
    // Records go to the log on every tick, not only when a frame arrives:
    // otherwise the last frame of a run would wait for the signal to return.
    passLogRecords (decoder);

    if (! decoder.newFrame.load())
        return;

    // Read before clearing the flag: a frame that lands in between is then
    // skipped (a step of two, which a pre-roll accepts) rather than read
    // twice (a step of zero, which would restart it).
    reading.rate = FrameRate { decoder.fps.load(), decoder.dropFrame.load() };
    reading.frameCount = decoder.frameCount;
    reading.positionMs = decoder.positionMs;
    reading.arrived = true;
    decoder.newFrame.store (false);

    // The frame just read has its record by now: the decoder posts it before
    // raising the flag. Hand it over on the same tick.
    passLogRecords (decoder);
}

void ReceiverEngine::passLogRecords (MtcReceiver& decoder)
{
    // The MIDI thread only posts its frames; the records are made here.
    decoder.flushLog();
}

void ReceiverEngine::passLogRecords (LtcReceiver& decoder)
{
    if (log == nullptr)
        return;

    // The audio thread only posts its frames; the records are made here, in
    // order, before they are offered. A busy log refuses without waiting; the
    // rest stay until the next tick.
    decoder.handlePostedFrames();
    CodecLog::offerPending (decoder.pendingLogEntries, *log);
}

ReceiverEngine::Outcome ReceiverEngine::tick()
{
    return tick (readInput());
}

void ReceiverEngine::measureFrame (const InputReading& reading)
{
    if (! reading.arrived)
        return;

    const auto rate = reading.rate.value_or (roller.getRate());
    if (ReceiverStatus::isShownRate (rate.fps))
        dll.take (rate, reading.frameCount, reading.frameBeganMs >= 0.0 ? reading.frameBeganMs : clock.highResolutionMs());
}

ReceiverEngine::Outcome ReceiverEngine::tick (const InputReading& reading)
{
    Outcome outcome;
    measureFrame (reading);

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

        // Outputs follow the measured pace of a frame that agrees with the
        // running position; one that does not is the roller's to judge.
        if (reading.arrived && inputState == running && roller.isLocked() && ! roller.isArming() && roller.getMismatchCount() == 0 && dll.isLocked())
        {
            pace = dll;
            outputs.follow (pace.followPoint());
        }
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

    pace = {};
    dll = {};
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
    // A lock starts the pace again: the old one belongs to the time before the jump.
    pace = {};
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

    // Once the input's pace is measured the position runs at the input's
    // speed, so that it never drifts off the frames it is compared with.
    if (pace.isLocked() && pace.getRate() == roller.getRate())
        positionMs = (int) std::floor (pace.inputMsAt (clock.highResolutionMs()));
}

void ReceiverEngine::updateRunningFrameCount()
{
    // The chase compares incoming frames with this count whatever the clock
    // shows. A frame without a real rate leaves the last count.
    const auto rate = roller.getRate();
    if (ReceiverStatus::isShownRate (rate.fps))
        runningFrameCount = frameCountFromMilliseconds (positionMs, rate);
}
