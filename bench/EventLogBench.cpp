#include "log/EventLog.h"

#include <benchmark/benchmark.h>

namespace
{
LogRecord outputRecord (juce::int64 exactTime)
{
    return { exactTime, "12:00:00.000", "Out", "Sender 1", "Art-Net", "127.0.0.2", "01:02:03.04", "25", "False" };
}

// A log at its working size, taking records in time order as four running
// senders hand them over: the table never drops below 2000 rows.
void BM_EventLogAppendFull (benchmark::State& state)
{
    EventLog log;
    juce::int64 exactTime = 0;

    while (log.getFullTable().getNumChildElements() < EventLog::capacity - 1)
        log.append (outputRecord (exactTime += 10));

    for (auto _ : state)
        benchmark::DoNotOptimize (log.append (outputRecord (exactTime += 10)));
}
BENCHMARK (BM_EventLogAppendFull);

// What the table view asks for each visible cell.
void BM_EventLogReadShownRow (benchmark::State& state)
{
    EventLog log;
    for (int i = 0; i < EventLog::capacity - 1; ++i)
        log.append (outputRecord (i * 10));

    int row = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (log.getShownTable().getChildElement (row));
        row = (row + 97) % log.getShownTable().getNumChildElements();
    }
}
BENCHMARK (BM_EventLogReadShownRow);
} // namespace
