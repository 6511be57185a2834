#pragma once

#include <juce_core/juce_core.h>

#include "log/LogRecord.h"
#include "log/LogTable.h"

// The in-memory event log: every kept row ordered by ExactTime, and the rows
// that pass the direction filter. Only ever try-locked, so that no caller
// (all on the message thread, but some on behalf of real-time codecs) waits.
class EventLog
{
public:
    static constexpr int generationSize = 2000;
    static constexpr int capacity = 4000;

    EventLog() = default;

    // False at once when the lock is busy; the caller keeps the record and offers it again.
    bool append (const LogRecord& record);

    void clear();
    void setFilter (bool showInputs, bool showOutputs);
    bool isShowingInputs() const noexcept { return showInputs; }
    bool isShowingOutputs() const noexcept { return showOutputs; }

    const LogTable& getFullTable() const noexcept { return fullTable; }
    const LogTable& getShownTable() const noexcept { return shownTable; }
    int getRowGeneration() const noexcept { return rowGeneration; }

    // The lock guards both tables and the row generation.
    juce::CriticalSection& getLock() noexcept { return lock; }

    // The CSV text of the shown table: one line per row, the eight fields
    // separated by ", ". A field holding a comma, a quote or a line break is
    // quoted with inner quotes doubled, so every line keeps eight fields.
    juce::String toCsv() const;

    static juce::String csvField (const juce::String& value);

private:
    void rebuildShownTable();
    bool passesFilter (const juce::String& inOut) const noexcept;

    juce::CriticalSection lock;
    LogTable fullTable;
    LogTable shownTable;
    int rowGeneration = 0;
    bool showInputs = true;
    bool showOutputs = true;
};
