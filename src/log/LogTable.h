#pragma once

#include <deque>
#include <memory>

#include <juce_core/juce_core.h>

// One table of the event log: row elements ordered by their sort key. The
// rows live in a double-ended queue rather than as children of one element,
// because a child list is linked: counting it, reading row i and appending
// at its end each walked every row, several times per record, and a log that
// takes a hundred records a second holds up to 4000 rows. Here those are
// constant time. Rows never change once stored, so the full and the shown
// table share them.
class LogTable
{
public:
    struct Entry
    {
        juce::int64 exactTime = 0;
        int generation = 0;
        std::shared_ptr<const juce::XmlElement> row;
    };

    // Walks from the last row: records arriving in time order are placed after
    // comparing one row. The new row goes after the last row whose key is
    // strictly lower, so rows with an equal key end up after it.
    void insertOrdered (Entry entry);

    void removeGeneration (int generation);
    void clear() noexcept { entries.clear(); }

    int getNumChildElements() const noexcept { return (int) entries.size(); }

    // Null outside the table.
    const juce::XmlElement* getChildElement (int index) const noexcept;

    const std::deque<Entry>& getEntries() const noexcept { return entries; }

    class Iterator
    {
    public:
        explicit Iterator (std::deque<Entry>::const_iterator position)
            : it (position)
        {
        }
        const juce::XmlElement* operator*() const noexcept { return it->row.get(); }
        Iterator& operator++() noexcept
        {
            ++it;
            return *this;
        }
        bool operator!= (const Iterator& other) const noexcept { return it != other.it; }

    private:
        std::deque<Entry>::const_iterator it;
    };

    Iterator begin() const noexcept { return Iterator (entries.cbegin()); }
    Iterator end() const noexcept { return Iterator (entries.cend()); }

    // Reads like an element's child list: for (auto* row : table.getChildIterator()).
    const LogTable& getChildIterator() const noexcept { return *this; }

private:
    std::deque<Entry> entries;
};
