/*
 * Keeps one RoutingRow per routing in the table and mirrors the table through its listener
 * callbacks. Rows are appended as routings appear, dropped when their routing goes and refreshed
 * when it changes, and they are stacked top to bottom by index. Every add or remove lays the rows
 * out again and asks the owning host, when there is one, to lay out the routing list. A row's
 * delete button only asks the table to remove its routing; the row itself is dropped only in
 * routingRemoved.
 */
#include "RoutingsComponent.h"

#include "cards/BoardHost.h"

RoutingsComponent::RoutingsComponent (BoardHost* ownerToUse, RoutingTable& tableToShow)
    : owner (ownerToUse)
    , table (tableToShow)
{
    // Rows for routings already in the table are built before the listener is registered.
    for (int i = 0; i < table.size(); ++i)
        routingAdded (*table[i]);
    table.addListener (this);
}

RoutingsComponent::~RoutingsComponent()
{
    table.removeListener (this);
}

void RoutingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff252525));
}

RoutingRow* RoutingsComponent::rowOf (const Routing& routing) const noexcept
{
    // Matches by address, not by value, so two equal routings still map to their own rows.
    for (auto* row : rows)
        if (&row->getRouting() == &routing)
            return row;
    return nullptr;
}

void RoutingsComponent::layoutRows()
{
    for (int k = 0; k < rows.size(); ++k)
        rows[k]->setBounds (0, RoutingRow::rowPitch * k, RoutingRow::rowWidth, RoutingRow::rowHeight);
}

void RoutingsComponent::routingAdded (Routing& routing)
{
    auto* row = rows.add (std::make_unique<RoutingRow> (routing));
    row->deleteButton.addListener (this);
    addAndMakeVisible (row);
    rowsChanged();
}

void RoutingsComponent::routingRemoved (Routing& routing)
{
    if (auto* row = rowOf (routing))
    {
        rows.removeObject (row);
        rowsChanged();
    }
}

void RoutingsComponent::routingChanged (Routing& routing)
{
    if (auto* row = rowOf (routing))
        row->refresh();
}

void RoutingsComponent::rowsChanged()
{
    layoutRows();
    if (owner != nullptr)
        owner->layoutRoutingList();
}

void RoutingsComponent::buttonClicked (juce::Button* button)
{
    for (auto* row : rows)
        if (button == &row->deleteButton)
            return table.remove (row->getRouting());
}
