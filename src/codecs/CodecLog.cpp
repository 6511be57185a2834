/*
 * Moves a codec's log records into the event log in order. Queued records are offered oldest first
 * until the log refuses one, and the rest stay in the owner's pending array for a later call.
 * flushSent first drains a sender's posted frames into "Out" records and then makes one offer
 * round.
 */
#include "CodecLog.h"

#include "codecs/CodecOwner.h"

#include "log/LogHost.h"

namespace CodecLog
{
int offerPending (juce::OwnedArray<LogRecord>& pending, LogHost& host)
{
    int accepted = 0;

    // With 5 pending records and a log that takes 3 before refusing, 2 stay queued in order and 3
    // is returned.
    while (! pending.isEmpty() && host.appendLogRecord (*pending.getFirst()))
    {
        pending.remove (0);
        ++accepted;
    }

    return accepted;
}

void flushSent (CodecOwner* owner, SentFrames& sent, juce::OwnedArray<LogRecord>& pending,
                const juce::String& type, const juce::String& sourceInfo)
{
    // The host is looked up once per flush, not once per frame.
    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    // The frames are drained even when there is no host, so the posting queue never stays full
    // just because the module is outside a workspace.
    sent.takeAll ([&] (const SentFrame& frame)
                  {
                      if (top == nullptr)
                          return;

                      pending.add (std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, false),
                                                                formatLogTime (frame.wallClockMs).c_str(),
                                                                "Out",
                                                                owner->getModuleName(),
                                                                type,
                                                                sourceInfo,
                                                                formatTimecode (frame.label).c_str(),
                                                                juce::String (frame.fps),
                                                                formatDropFlag (frame.dropFrame))); });

    // Offered once after the batch, which also retries records left from earlier refusals.
    if (top != nullptr)
        offerPending (pending, *top);
}
} // namespace CodecLog
