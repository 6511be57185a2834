/*
 * Turns each log record into one shared XML row, inserts it into the full table by key, and
 * inserts it into the shown table too if it passes the direction filter. Rows carry a generation
 * number that advances every generationSize rows. Each time the full table reaches a multiple of
 * capacity, the previous generation leaves both tables, so the full table holds between 2000 and
 * 4000 rows. `setFilter` rebuilds the shown table from the full one, and `toCsv` writes the shown
 * rows out.
 */
#include "EventLog.h"

namespace
{
const char* const csvColumns[] = { "Time", "InOut", "Source", "Type", "SourceInfo", "Frame", "FPS", "DF" };
} // namespace

bool EventLog::append (const LogRecord& record)
{
    const juce::ScopedTryLock tryLock (lock);
    if (! tryLock.isLocked())
        return false;

    // The tag names the generation, e.g. "Row0".
    auto row = std::make_shared<juce::XmlElement> ("Row" + juce::String (rowGeneration));
    row->setAttribute ("ExactTime", juce::String (record.exactTime));
    row->setAttribute ("Time", record.time);
    row->setAttribute ("InOut", record.inOut);
    row->setAttribute ("Source", record.source);
    row->setAttribute ("Type", record.type);
    row->setAttribute ("SourceInfo", record.sourceInfo);
    row->setAttribute ("Frame", record.frame);
    row->setAttribute ("FPS", record.fps);
    row->setAttribute ("DF", record.dropFrame);

    // One row element is shared by both tables.
    const LogTable::Entry entry { record.exactTime, rowGeneration, std::move (row) };
    fullTable.insertOrdered (entry);

    const auto rows = fullTable.getNumChildElements();

    // Trace: generation 0 fills 2000 rows and the generation becomes 1. At 4000 rows generation 0
    // is removed, leaving 2000, and the check below then advances the generation to 2. The new
    // entry is of the current generation, so it always survives.
    if (rows % capacity == 0)
    {
        // Keep the newest generation: the older of the two held is dropped whole.
        fullTable.removeGeneration (rowGeneration - 1);
        shownTable.removeGeneration (rowGeneration - 1);
    }

    if (rows % generationSize == 0)
        ++rowGeneration;

    if (passesFilter (record.inOut))
        shownTable.insertOrdered (entry);

    return true;
}

bool EventLog::passesFilter (const juce::String& inOut) const noexcept
{
    // With both directions shown, every row passes, even one whose InOut is neither "In" nor
    // "Out".
    if (showInputs && showOutputs)
        return true;

    return (showInputs && inOut == "In") || (showOutputs && inOut == "Out");
}

void EventLog::clear()
{
    const juce::ScopedLock sl (lock);
    fullTable.clear();
    shownTable.clear();
}

void EventLog::setFilter (bool inputs, bool outputs)
{
    const juce::ScopedLock sl (lock);
    showInputs = inputs;
    showOutputs = outputs;
    rebuildShownTable();
}

void EventLog::rebuildShownTable()
{
    shownTable.clear();

    // With neither direction shown, the shown table stays empty.
    if (! showInputs && ! showOutputs)
        return;

    // The full table is already in order, so each row lands at the end.
    for (const auto& entry : fullTable.getEntries())
        if (passesFilter (entry.row->getStringAttribute ("InOut")))
            shownTable.insertOrdered (entry);
}

juce::String EventLog::csvField (const juce::String& value)
{
    // Fields without a comma, quote, CR or LF are written as they stand; a"b becomes "a""b".
    if (! value.containsAnyOf (",\"\r\n"))
        return value;

    return "\"" + value.replace ("\"", "\"\"") + "\"";
}

juce::String EventLog::toCsv() const
{
    juce::MemoryOutputStream out;

    // Fields follow csvColumns, so ExactTime is not exported, and no header line is written.
    for (auto* row : shownTable.getChildIterator())
    {
        for (int i = 0; i < (int) std::size (csvColumns); ++i)
        {
            if (i > 0)
                out << ", ";
            out << csvField (row->getStringAttribute (csvColumns[i]));
        }
        out << "\n";
    }

    return out.toString();
}
