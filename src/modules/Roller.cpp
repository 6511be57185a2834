#include "Roller.h"

#include <climits>

#include "codecs/CodecLog.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"
#include "modules/ReceiverComponent.h"

namespace
{
// Frames whose count lies within this many frames of the running position
// agree with it: the position runs on the local clock and a decoded frame is
// already a frame old, so a small wobble is normal.
constexpr int chaseWindow = 2;
// While running, this many disagreeing frames in a row are ignored before a
// new pre-roll starts: a single corrupted frame must not move the outputs.
constexpr int ignoredMismatches = 3;
// A pre-roll counts only steps of 1 to 4 frames; a decoder may miss a frame
// or two, but a bigger step is a jump that must be confirmed from scratch.
constexpr int largestCountedStep = 4;
// No frame for this long means the signal is interrupted, and a pre-roll in
// progress is given up.
constexpr std::uint32_t interruptionMs = 101;
// Below this the signal counts as present again (frames come at least every 42 ms).
constexpr std::uint32_t presentMs = 99;
constexpr int millisecondsPerTenth = 100;
constexpr int slowestShownRate = 24;
constexpr int fastestShownRate = 30;
} // namespace

Roller::Roller (ReceiverComponent& moduleToUse, juce::AudioDeviceManager* devices)
    : audioDevices (devices)
    , module (moduleToUse)
{
    artNet.setOwner (this);
    mtc.setOwner (this);
    ltc.setOwner (this);
}

LogHost* Roller::getLogHost()
{
    return findParentComponentOfClass<LogHost>();
}

juce::String Roller::getModuleName() const
{
    return module.getModuleName();
}

Roller::~Roller()
{
    if (audioDevices != nullptr)
        audioDevices->removeAudioCallback (&ltc);
}

void Roller::setInputMode (int mode)
{
    inputMode = mode;

    // Listening again replaces the socket, so that a changed interface takes effect.
    artNet.listen (mode == networkMode);

    if (audioDevices != nullptr)
    {
        if (mode == audioMode)
            audioDevices->addAudioCallback (&ltc);
        else
            audioDevices->removeAudioCallback (&ltc);
    }
}

//==============================================================================
void Roller::poll (int chaseCount)
{
    const bool arrived = takeFrame();

    if (fps != previousFps)
    {
        fpsChanged = true;
        previousFps = fps;
    }

    if (arrived)
    {
        if (locked)
            chaseFrame (chaseCount);
        else
            preRollFrame();
        return;
    }

    if (locked)
        watchSignal();

    if (arming)
        watchPreRoll();
}

bool Roller::takeFrame()
{
    switch (inputMode)
    {
        case audioMode:
            return takeFrameFrom (ltc);
        case midiMode:
            return takeFrameFrom (mtc);
        case networkMode:
            return takeNetworkFrame();
        default:
            return false;
    }
}

bool Roller::takeNetworkFrame()
{
    // The rate is published before the read: a packet that changes it shows
    // the new rate from the next tick on, while its own count and position
    // are already converted with it.
    fps = (int) artNet.rate;
    dropFrame = artNet.dropFrame;

    // The receiver hands its records to the event log as it reads them.
    if (! artNet.poll())
        return false;

    frameCount = artNet.frameCount;
    positionMs = artNet.positionMs;
    return true;
}

template <typename Decoder>
bool Roller::takeFrameFrom (Decoder& decoder)
{
    // Records go to the log on every tick, not only when a frame arrives:
    // otherwise the last frame of a run would wait for the signal to return.
    passLogRecords (decoder);

    if (! decoder.newFrame.load())
        return false;

    // Read before clearing the flag: a frame that lands in between is then
    // skipped (a step of two, which a pre-roll accepts) rather than read
    // twice (a step of zero, which would restart it).
    fps = decoder.fps;
    dropFrame = decoder.dropFrame;
    frameCount = decoder.frameCount;
    positionMs = decoder.positionMs;
    decoder.newFrame.store (false);

    // The frame just read has its record by now: the decoder posts it before
    // raising the flag. Hand it over on the same tick.
    passLogRecords (decoder);
    return true;
}

void Roller::passLogRecords (MtcReceiver& decoder)
{
    // The MIDI thread only posts its frames; the records are made here.
    decoder.flushLog();
}

void Roller::passLogRecords (LtcReceiver& decoder)
{
    auto* top = findParentComponentOfClass<LogHost>();
    if (top == nullptr)
        return;

    // The audio thread only posts its frames; the records are made here, in
    // order, before they are offered. A busy log refuses without waiting; the
    // rest stay until the next tick.
    decoder.handlePostedFrames();
    CodecLog::offerPending (decoder.pendingLogEntries, *top);
}

std::uint32_t Roller::millisecondsSinceLastFrame() const noexcept
{
    // Without an active decoder the last frame is infinitely old, as if it
    // had come at counter 0.
    std::int64_t last = 0;

    if (inputMode == audioMode)
        last = ltc.lastFrameTime.load();
    else if (inputMode == midiMode)
        last = mtc.lastFrameTime.load();
    else if (inputMode == networkMode)
        last = artNet.lastFrameTime.load();

    // The frame time is read before the counter, so a frame decoded in
    // between cannot make the difference wrap; unsigned 32-bit arithmetic
    // carries the difference across the counter's own wrap.
    const auto now = TimeSource::millisecondCounter();
    return now - (std::uint32_t) last;
}

bool Roller::rateIsShowable() const noexcept
{
    return fps >= slowestShownRate && fps <= fastestShownRate;
}

void Roller::showFrame()
{
    // The first LTC frame after silence measures no real rate: it counts
    // toward the pre-roll but shows nothing.
    if (! rateIsShowable())
        return;

    module.setStatus (ReceiverComponent::preRollStatus);
    module.inputTimeMs = positionMs;
}

//==============================================================================
void Roller::preRollFrame()
{
    if (! arming)
    {
        arming = true;
        goodFrames = 0;
        lastCount = frameCount;
        showFrame();
        return;
    }

    const int step = frameCount - lastCount;

    if (step <= 0 || step > largestCountedStep)
    {
        abandonPreRoll();
        return;
    }

    goodFrames += step;
    lastCount = frameCount;
    showFrame();

    if (goodFrames >= framesToLock())
    {
        arming = false;
        locked = true;
        lockedNow = true;
    }
}

void Roller::chaseFrame (int chaseCount)
{
    if (frameCount >= chaseCount - chaseWindow && frameCount <= chaseCount + chaseWindow)
    {
        mismatchCount = 0;
        return;
    }

    const int before = mismatchCount;
    if (mismatchCount < INT_MAX)
        ++mismatchCount;

    if (before < ignoredMismatches)
        return;

    if (! arming)
    {
        arming = true;
        goodFrames = 0;
        lastCount = frameCount;
        return;
    }

    const int step = frameCount - lastCount;

    if (step < 1 || step > largestCountedStep)
    {
        arming = false;
        return;
    }

    goodFrames += step;
    lastCount = frameCount;

    // The engine stays locked: the module re-takes the position and hands
    // the jump to its outputs.
    if (goodFrames >= framesToLock())
    {
        arming = false;
        lockedNow = true;
    }
}

void Roller::watchSignal()
{
    const auto elapsed = millisecondsSinceLastFrame();

    if (elapsed > (std::uint32_t) (afterRoll * millisecondsPerTenth))
    {
        // A re-lock in progress dies with the lock; the module stops on its next tick.
        locked = false;
        interrupted = false;
        arming = false;
    }
    else if (elapsed >= interruptionMs && ! interrupted)
    {
        module.setStatus (ReceiverComponent::interruptedStatus);
        interrupted = true;
    }
    else if (millisecondsSinceLastFrame() <= presentMs)
    {
        module.setStatus (ReceiverComponent::runningStatus);
        interrupted = false;
    }
}

void Roller::watchPreRoll()
{
    if (millisecondsSinceLastFrame() < interruptionMs)
        return;

    // While running, a lapsed re-lock leaves the running position and status
    // alone: the outputs follow that position, not the unconfirmed frames.
    if (locked)
    {
        arming = false;
        return;
    }

    abandonPreRoll();
}

void Roller::abandonPreRoll()
{
    module.setStatus (ReceiverComponent::stoppedStatus);
    module.inputTimeMs = positionMs;
    module.refreshDisplay();
    arming = false;
}
