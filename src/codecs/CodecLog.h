#pragma once

#include <juce_core/juce_core.h>

#include "codecs/SentFrame.h"
#include "log/LogRecord.h"

class CodecOwner;
class LogHost;

// How every codec hands its records to the event log: the oldest first, each
// accepted one removed, and the first refusal (the log is busy) ends the
// round so that the rest wait, in order, for the module's next tick.
namespace CodecLog
{
// Message thread. Returns the number of records the log accepted.
int offerPending (juce::OwnedArray<LogRecord>& pending, LogHost& host);

// Message thread: the frames a sender codec has sent since the last call
// become "Out" records of the sender module that owns it, then are offered.
// A codec outside a workspace drops them, as nobody would ever read them.
void flushSent (CodecOwner* owner, SentFrames& sent, juce::OwnedArray<LogRecord>& pending,
                const juce::String& type, const juce::String& sourceInfo);
} // namespace CodecLog
