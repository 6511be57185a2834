#include "EventLog.h"

namespace
{
const char* const csvColumns[] = { "Time", "InOut", "Source", "Type", "SourceInfo", "Frame", "FPS", "DF" };

juce::int64 exactTimeOf (const juce::XmlElement& row)
{
    return row.getStringAttribute ("ExactTime").getLargeIntValue();
}
} // namespace

bool EventLog::append (const LogRecord& record)
{
    const juce::ScopedTryLock tryLock (lock);
    if (! tryLock.isLocked())
        return false;

    auto row = std::make_unique<juce::XmlElement> ("Row" + juce::String (rowGeneration));
    row->setAttribute ("ExactTime", juce::String (record.exactTime));
    row->setAttribute ("Time", record.time);
    row->setAttribute ("InOut", record.inOut);
    row->setAttribute ("Source", record.source);
    row->setAttribute ("Type", record.type);
    row->setAttribute ("SourceInfo", record.sourceInfo);
    row->setAttribute ("Frame", record.frame);
    row->setAttribute ("FPS", record.fps);
    row->setAttribute ("DF", record.dropFrame);

    const bool shown = passesFilter (record.inOut);
    auto shownCopy = shown ? std::make_unique<juce::XmlElement> (*row) : nullptr;

    insertOrdered (fullTable, row.release());

    const auto rows = fullTable.getNumChildElements();

    if (rows % capacity == 0)
    {
        // Keep the newest generation: the older of the two held is dropped whole.
        const auto oldTag = "Row" + juce::String (rowGeneration - 1);
        fullTable.deleteAllChildElementsWithTagName (oldTag);
        shownTable.deleteAllChildElementsWithTagName (oldTag);
    }

    if (rows % generationSize == 0)
        ++rowGeneration;

    if (shownCopy != nullptr)
        insertOrdered (shownTable, shownCopy.release());

    return true;
}

void EventLog::insertOrdered (juce::XmlElement& table, juce::XmlElement* row)
{
    // Records arrive nearly in time order, so walking from the end meets the
    // insertion point after one comparison in the usual case.
    const auto key = exactTimeOf (*row);

    for (int i = table.getNumChildElements(); --i >= 0;)
    {
        if (exactTimeOf (*table.getChildElement (i)) < key)
        {
            table.insertChildElement (row, i + 1);
            return;
        }
    }

    table.insertChildElement (row, 0);
}

bool EventLog::passesFilter (const juce::String& inOut) const noexcept
{
    if (showInputs && showOutputs)
        return true;

    return (showInputs && inOut == "In") || (showOutputs && inOut == "Out");
}

void EventLog::clear()
{
    const juce::ScopedLock sl (lock);
    fullTable.deleteAllChildElements();
    shownTable.deleteAllChildElements();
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
    shownTable.deleteAllChildElements();

    if (! showInputs && ! showOutputs)
        return;

    for (auto* row : fullTable.getChildIterator())
        if (passesFilter (row->getStringAttribute ("InOut")))
            shownTable.addChildElement (new juce::XmlElement (*row));
}

juce::String EventLog::csvField (const juce::String& value)
{
    if (! value.containsAnyOf (",\"\r\n"))
        return value;

    return "\"" + value.replace ("\"", "\"\"") + "\"";
}

juce::String EventLog::toCsv() const
{
    juce::MemoryOutputStream out;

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
