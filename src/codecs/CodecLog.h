#pragma once

#include <juce_core/juce_core.h>

#include "log/LogRecord.h"

class TopComponent;

// How every codec hands its records to the event log: the oldest first, each
// accepted one removed, and the first refusal (the log is busy) ends the
// round so that the rest wait, in order, for the module's next tick.
namespace CodecLog
{
// Message thread. Returns the number of records the log accepted.
int offerPending (juce::OwnedArray<LogRecord>& pending, TopComponent& top);
} // namespace CodecLog
