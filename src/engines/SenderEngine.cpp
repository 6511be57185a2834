#include "engines/SenderEngine.h"

#include <cmath>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "codecs/ltc/LtcSender.h"
#include "codecs/mtc/MtcSender.h"
#include "core/TimeSource.h"
#include "engines/TriggerQueue.h"
#include "platform/DeadlineWait.h"

namespace
{
// A stopping output waits this long for its sender thread, which wakes at
// once for a new placement and so ends within a frame.
constexpr int stopThreadTimeoutMs = 1000;
constexpr int destroyThreadTimeoutMs = 100;

// A frame sent late is late at every device downstream, and at normal priority
// any busy thread on the machine can hold the sender thread past its edge by
// milliseconds. The lowest real-time priority is enough to preempt them while
// audio threads (JACK's start at 5) still preempt the sender.
constexpr juce::Thread::RealtimeOptions senderScheduling { .priority = 0 };

constexpr int msPerHour = 3'600'000;
constexpr int msPerMinute = 60'000;
constexpr int msPerSecond = 1000;
} // namespace

SenderEngine::SenderEngine (TimeSource::Clock& timeToUse, const juce::String& nameToUse, LogHost* logSinkToUse, OutputHost* hostToUse, juce::AudioDeviceManager* devices)
    : juce::Thread ("Sender thread")
    , time (timeToUse)
    , logSink (logSinkToUse)
    , host (hostToUse)
    , triggers (hostToUse != nullptr ? hostToUse->triggerSettings() : nullptr)
    , eventQueue (hostToUse != nullptr ? hostToUse->triggerQueue() : nullptr)
    , audioDeviceManager (devices)
    , name (nameToUse)
    , threadName (nameToUse)
{
    ltcSender.setOwner (this);
    ltcSender.setSchedule (&clock.getSchedule());
    mtcSender.setOwner (this);
    artNetSender.setOwner (this);
    artNetSender.setDestination (artNetDestination);
}

SenderEngine::~SenderEngine()
{
    threadRunFlag = false;
    clock.wake();
    stopThread (destroyThreadTimeoutMs);

    if (ltcRegistered && audioDeviceManager != nullptr)
        audioDeviceManager->removeAudioCallback (&ltcSender);
}

//==============================================================================
const char* SenderEngine::describe (Relocation cause) noexcept
{
    switch (cause)
    {
        case Relocation::inputJump:
            return "input jump";
        case Relocation::inputChange:
            return "input change";
        case Relocation::drift:
            return "drift beyond bounds";
        case Relocation::lateWake:
            return "late wake";
        case Relocation::operatorEdit:
            return "operator";
    }
    return "";
}

void SenderEngine::pushInput (int priority, int timeMs, Relocation cause)
{
    if (activePriority < priority)
        return;

    activePriority = priority;
    syncToInput (timeMs, cause);
}

void SenderEngine::releaseInput (int priority)
{
    if (activePriority < priority)
        return;

    activePriority = priority;
    chooseActiveInput();
    queueTriggerEvent (0);
}

void SenderEngine::startInput (int priority)
{
    if (activePriority < priority)
        return;

    activePriority = priority;
    setHolding (false);

    // Everything the thread reads is in place before it runs its first turn,
    // so that turn sends the placed frame instead of counting past it.
    outputState = outputRunning;
    artNetSender.running = true;
    clock.start (time.highResolutionMs());
    // After the start is placed, so the encoder never renders the stopped placement.
    ltcSender.running = true;
    threadRunFlag = true;
    // Where the system refuses real-time scheduling the output still runs.
    if (! isThreadRunning() && ! startRealtimeThread (senderScheduling))
        startThread();

    if (listener != nullptr)
        listener->outputStarted();

    queueTriggerEvent (1);
}

void SenderEngine::chooseActiveInput()
{
    int best = noInput;
    int rememberedTime = 0;

    if (host != nullptr)
        for (const auto& feed : host->feeds (*this))
            if (feed.live && feed.priority < best)
            {
                best = feed.priority;
                rememberedTime = feed.timeMs;
            }

    if (best != noInput)
    {
        activePriority = best;
        syncToInput (rememberedTime, Relocation::inputChange);
        return;
    }

    activePriority = noInput;

    if (keepRunning)
    {
        if (isRunning())
            setHolding (true);
        return;
    }

    stopOutput();
}

void SenderEngine::followInput (int priority, const FollowPoint& point)
{
    if (priority != activePriority || ! isRunning() || holding)
        return;

    const auto now = time.highResolutionMs();
    if (clock.follow (point.inputMs + offset, point.instantMs, point.speed, now))
        return;

    syncToInput ((int) std::floor (point.inputMs + (now - point.instantMs) * point.speed), Relocation::drift);
}

void SenderEngine::stopOutput()
{
    threadRunFlag = false;
    clock.stop (time.highResolutionMs());
    stopThread (stopThreadTimeoutMs);
    outputState = outputStopped;
    artNetSender.running = false;
    ltcSender.running = false;
    ltcSender.flushLog();

    if (listener != nullptr)
        listener->outputStopped();
}

void SenderEngine::setHolding (bool shouldHold)
{
    if (holding == shouldHold)
        return;

    holding = shouldHold;
    if (listener != nullptr)
        listener->holdingChanged();
}

void SenderEngine::syncToInput (int timeMs, Relocation cause)
{
    lastInputTime = timeMs;
    const auto sentBefore = clock.frameCounter.load();
    const auto placement = clock.locate ((juce::int64) timeMs + offset, time.highResolutionMs());

    // A stopped output only gets its starting point; a running one moves
    // under whatever follows it, which the log must be able to show.
    const auto rate = clock.getRate();
    const auto continuing = rate.dropFrame ? skipDroppedLabels (sentBefore + 1) : sentBefore + 1;
    if (isRunning() && placement.start.counter != continuing)
        logRelocation (sentBefore, placement.start.counter, cause);

    if (listener != nullptr)
        listener->positionChanged();
}

void SenderEngine::resyncToCurrentTime()
{
    syncToInput ((int) (currentTarget() - offset), Relocation::operatorEdit);
}

void SenderEngine::reportLateWakes()
{
    const auto wakes = clock.takeLateWakes();
    if (wakes.count > 0)
    {
        logRelocation (wakes.from - 1, wakes.to, Relocation::lateWake);
        if (wakes.count > 1)
            juce::Logger::writeToLog ("Relocated \"" + name + "\": " + juce::String (wakes.count - 1) + " more late wakes since the last report");
    }

    // The LTC signal runs on the device's clock: a device too far off the
    // schedule re-joins it on its own.
    const auto rejoins = ltcSender.takeRejoins();
    if (rejoins.count > 0)
    {
        const auto fps = clock.getRate().fps;
        const auto from = formatTimecode (splitFrameCount (rejoins.from, fps));
        const auto to = formatTimecode (splitFrameCount (rejoins.to, fps));
        const auto more = rejoins.count > 1 ? " and " + juce::String (rejoins.count - 1) + " more since the last report" : juce::String();
        juce::Logger::writeToLog ("Relocated \"" + name + "\" LTC: " + from.c_str() + " -> " + to.c_str() + " (audio device off schedule)" + more);
    }
}

void SenderEngine::logRelocation (int fromCounter, int toCounter, Relocation cause) const
{
    const auto fps = clock.getRate().fps;
    const auto from = formatTimecode (splitFrameCount (fromCounter, fps));
    const auto to = formatTimecode (splitFrameCount (toCounter, fps));
    juce::Logger::writeToLog ("Relocated \"" + name + "\": " + from.c_str() + " -> " + to.c_str() + " (" + describe (cause) + ")");
}

juce::int64 SenderEngine::currentTarget() const noexcept
{
    return clock.targetTimeAt (time.highResolutionMs());
}

//==============================================================================
void SenderEngine::run()
{
    while (threadRunFlag.load() && ! threadShouldExit())
    {
        const auto step = clock.next (time.highResolutionMs());
        if (! step.due)
        {
            // The sleep measures its distance on the program's clock, which the
            // system clock and a TestClock both are; the loop asks again on waking.
            DeadlineWait::sleepUntil (clock.sequenceWord(), step.sequence, step.beginsAtMs);
            continue;
        }

        if (outputState.load() != outputRunning)
            continue;

        artNetSender.frameCounter = step.counter;
        artNetSender.sendFrame();

        // Eight quarter frames span two frames: they go out every second frame,
        // starting on the first frame of every placement so MTC lands with the others.
        if (step.firstOfPlacement)
            midiPhase = true;
        if (midiPhase && mtcSender.enabled.load())
            mtcSender.sendFrame (step.counter);

        queueTriggerEvent (1);
        midiPhase = ! midiPhase;
    }
}

void SenderEngine::queueTriggerEvent (int value)
{
    if (outputMode.load() != ext || triggers == nullptr || eventQueue == nullptr || ! triggers->enabled.load())
        return;

    TriggerEvent event;
    {
        const juce::SpinLock::ScopedTryLockType tryLock (nameLock);
        event.outputName = tryLock.isLocked() ? threadName : juce::String();
    }
    const auto rate = clock.getRate();
    event.frame = clock.frameCounter.load();
    event.time = formatUtcTimeOfDay (time.wallClockMs());
    event.dropFrame = rate.dropFrame;
    event.fps = rate.fps;
    event.state = value;
    event.counter = time.millisecondCounter();

    eventQueue->tryPush (std::move (event));
}

//==============================================================================
void SenderEngine::setFrameRate (int index)
{
    frameRateIndex = (index >= 1 && index <= 3) ? index : 0;
    const FrameRate rates[] = { fps24, fps25, fps30, fps2997 };
    const auto rate = rates[frameRateIndex];

    clock.setRate (rate);
    ltcSender.fps = rate.fps;
    mtcSender.fps = rate.fps;
    mtcSender.dropFrame = rate.dropFrame;
    artNetSender.fps = rate.fps;
    artNetSender.dropFrame = rate.dropFrame;

    if (listener != nullptr)
        listener->rateChanged();

    resyncToCurrentTime();
}

void SenderEngine::setOutputMode (int mode, bool byUser, const juce::String& midiChoice)
{
    if (byUser && mode != none)
    {
        // Leaving the old output and re-placing the new one on the current time.
        if (mode == ext)
        {
            resyncToCurrentTime();
            outputMode = ext;
            if (isRunning())
                queueTriggerEvent (1);
        }
        else
        {
            queueTriggerEvent (0);
            resyncToCurrentTime();
        }
    }
    outputMode = mode;

    // LTC renders only while its codec is one of the device's callbacks.
    if (audioDeviceManager != nullptr)
    {
        if (mode != smpte && ltcRegistered)
        {
            audioDeviceManager->removeAudioCallback (&ltcSender);
            ltcRegistered = false;
        }
        if (mode == smpte && ! ltcRegistered)
        {
            audioDeviceManager->addAudioCallback (&ltcSender);
            ltcRegistered = true;
        }
    }
    if (mode == smpte && isRunning())
        ltcSender.running = true;

    artNetSender.enabled = mode == artNet;
    if (mode == artNet)
        artNetSender.running = true;

    if (mode != midi)
        mtcSender.stopOutput();
    mtcSender.enabled = mode == midi;

    if (mode == midi)
    {
        // A click opens the operator's choice, and only with an audio device open so
        // that MIDI and audio output start together; a document opens its own output.
        if (! byUser && midiOutputName.isNotEmpty())
            mtcSender.openOutput (midiOutputName);
        else if (byUser && audioDeviceManager != nullptr && audioDeviceManager->getCurrentAudioDevice() != nullptr)
            mtcSender.openOutput (midiChoice);
    }
}

void SenderEngine::setKeepRunning (bool shouldKeepRunning)
{
    keepRunning = shouldKeepRunning;
    if (holding)
    {
        setHolding (false);
        chooseActiveInput();
    }
}

void SenderEngine::enterOffsetField (OffsetField field, const juce::String& text, int displayMode)
{
    if (const auto ms = offsetFieldMs (field, text, displayMode, clock.getRate().fps))
    {
        switch (field)
        {
            case OffsetField::hours:
                offsetParts.hours = *ms / msPerHour;
                break;
            case OffsetField::minutes:
                offsetParts.minutes = *ms / msPerMinute;
                break;
            case OffsetField::seconds:
                offsetParts.seconds = *ms / msPerSecond;
                break;
            case OffsetField::subSecond:
                offsetParts.subSecondMs = *ms;
                break;
        }
    }

    const auto oldOffset = offset;
    offset = offsetParts.subSecondMs + offsetParts.hours * msPerHour + offsetParts.minutes * msPerMinute + offsetParts.seconds * msPerSecond;
    syncToInput ((int) (currentTarget() - oldOffset), Relocation::operatorEdit);
}

void SenderEngine::setOffsetMs (int offsetMs)
{
    const auto oldOffset = offset;
    offset = offsetMs;
    offsetParts = { offset / msPerHour, offset / msPerMinute % 60, offset / msPerSecond % 60, offset % msPerSecond };
    syncToInput ((int) (currentTarget() - oldOffset), Relocation::operatorEdit);
}

bool SenderEngine::setArtNetDestination (const juce::String& address)
{
    if (! isValidArtNetAddress (address))
        return false;

    artNetDestination = address;
    artNetSender.setDestination (artNetDestination);
    return true;
}

void SenderEngine::chooseMidiOutput (const juce::String& outputName)
{
    midiOutputName = outputName;
    if (outputMode.load() == midi)
        mtcSender.openOutput (midiOutputName);
}

void SenderEngine::setAudioOutputChannel (int channel)
{
    audioOutputChannel = channel;
    ltcSender.outputChannel = audioOutputChannel;
}

void SenderEngine::rename (const juce::String& newName)
{
    if (host != nullptr)
        host->outputRenamed (*this, name, newName);

    name = newName;
    const juce::SpinLock::ScopedLockType lock (nameLock);
    threadName = newName;
}

void SenderEngine::flushLog()
{
    reportLateWakes();

    switch (outputMode.load())
    {
        case smpte:
            ltcSender.flushLog();
            break;
        case midi:
            mtcSender.flushLog();
            break;
        case artNet:
            artNetSender.flushLog();
            break;
        default:
            break;
    }
}
