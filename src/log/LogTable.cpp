/*
 * Keeps a table's entries ordered by exactTime: inserts search backwards from the end, removal
 * drops a whole generation, and indexed reads are bounds-checked.
 */
#include "LogTable.h"

#include <algorithm>

void LogTable::insertOrdered (Entry entry)
{
    auto position = entries.end();
    // Keys 10, 20, 20 plus a new 20: the new entry goes right after 10.
    while (position != entries.begin() && std::prev (position)->exactTime >= entry.exactTime)
        --position;

    entries.insert (position, std::move (entry));
}

void LogTable::removeGeneration (int generation)
{
    std::erase_if (entries, [generation] (const Entry& e)
                   { return e.generation == generation; });
}

const juce::XmlElement* LogTable::getChildElement (int index) const noexcept
{
    if (index < 0 || index >= (int) entries.size())
        return nullptr;

    return entries[(size_t) index].row.get();
}
