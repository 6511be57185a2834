#include "CodecLog.h"

#include "workspace/TopComponent.h"

namespace CodecLog
{
int offerPending (juce::OwnedArray<LogRecord>& pending, TopComponent& top)
{
    int accepted = 0;

    while (! pending.isEmpty() && top.appendLogRecord (*pending.getFirst()))
    {
        pending.remove (0);
        ++accepted;
    }

    return accepted;
}
} // namespace CodecLog
