#include "CodecLog.h"

#include "modules/NamedModule.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include "log/LogHost.h"

namespace CodecLog
{
int offerPending (juce::OwnedArray<LogRecord>& pending, LogHost& host)
{
    int accepted = 0;

    while (! pending.isEmpty() && host.appendLogRecord (*pending.getFirst()))
    {
        pending.remove (0);
        ++accepted;
    }

    return accepted;
}

void flushSent (juce::Component& codec, SentFrames& sent, juce::OwnedArray<LogRecord>& pending,
                const juce::String& type, const juce::String& sourceInfo)
{
    auto* top = codec.findParentComponentOfClass<LogHost>();
    auto* module = codec.findParentComponentOfClass<SenderModule>();

    sent.takeAll ([&] (const SentFrame& frame)
                  {
                      if (top == nullptr || module == nullptr)
                          return;

                      pending.add (std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, false),
                                                                formatLogTime (frame.wallClockMs).c_str(),
                                                                "Out",
                                                                module->getModuleName(),
                                                                type,
                                                                sourceInfo,
                                                                formatTimecode (frame.label).c_str(),
                                                                juce::String (frame.fps),
                                                                formatDropFlag (frame.dropFrame))); });

    if (top != nullptr)
        offerPending (pending, *top);
}
} // namespace CodecLog
