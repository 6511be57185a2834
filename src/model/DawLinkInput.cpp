#include "DawLinkInput.h"

#include <cmath>

#include "codecs/CodecLog.h"
#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "model/RoutingTable.h"

namespace
{
const juce::String logType { "ORV Receiver" };
}

DawLinkInput::DawLinkInput (RoutingTable* routingsToUse, LogHost* logToUse, const juce::String& nameToUse)
    : routings (routingsToUse)
    , log (logToUse)
    , name (nameToUse)
{
}

void DawLinkInput::handleDatagram (const juce::uint8* data, int size, double ageMs)
{
    const auto arrivedAtMs = TimeSource::millisecondCounter() - (std::uint32_t) std::lround (ageMs);
    apply (reader.handleDatagram (data, size, arrivedAtMs), TimeSource::highResolutionMs() - ageMs);
}

void DawLinkInput::age()
{
    apply (reader.age(), TimeSource::highResolutionMs());
}

void DawLinkInput::select (int instanceId)
{
    reader.select (instanceId);
}

void DawLinkInput::selectByName (const juce::String& text)
{
    reader.selectByName (text);
}

void DawLinkInput::rename (const juce::String& newName)
{
    if (routings != nullptr)
        routings->renameInput (*this, newName);
    name = newName;
}

void DawLinkInput::apply (const DawLinkReader::Outcome& outcome, double arrivedAtMs)
{
    if (outcome.accepted)
    {
        appendLogRecord();

        // A label arrives when the host's audio block that holds its edge is
        // rendered: the loop takes the block's jitter out, and the outputs
        // follow the host's own rate between jumps.
        pace.take (reader.rate, reader.frameCount, arrivedAtMs, outcome.started || outcome.jumped);
        if (routings != nullptr && ! outcome.jumped && ! outcome.started && pace.isLocked())
            routings->followInput (*this, pace.followPoint());

        // A start relocates as well: the outputs may have run on past the
        // point where the host stopped, and a host that resumes exactly one
        // frame later is no jump.
        if (routings != nullptr && (outcome.jumped || outcome.started))
            routings->pushInput (*this);

        if (routings != nullptr && outcome.started)
            routings->startInput (*this);
    }

    if (routings != nullptr && outcome.stopped)
        routings->releaseInput (*this);

    if (listener != nullptr)
        listener->dawLinkChanged (outcome);
}

void DawLinkInput::appendLogRecord()
{
    if (log == nullptr)
        return;

    // The source is the followed instance's name as the engine knows it.
    const auto now = TimeSource::millisecondCounter();
    pendingLogRecords.add (std::make_unique<LogRecord> (LogRecord::exactTimeOf (now, true),
                                                        formatLogTime (TimeSource::wallClockMs()).c_str(),
                                                        "In",
                                                        name,
                                                        logType,
                                                        reader.getSelectionText().trimEnd(),
                                                        formatTimecode (reader.label).c_str(),
                                                        juce::String (reader.rate.fps),
                                                        formatDropFlag (reader.rate.dropFrame)));

    // The one place this module reaches the event log; a busy log leaves the
    // rest for the next accepted label.
    CodecLog::offerPending (pendingLogRecords, *log);
}
