#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cards/RoutingRow.h"
#include "model/RoutingTable.h"

class BoardHost;

// The routing list: one row per routing of the workspace, in creation order.
// Deleting a row's routing deletes it from the workspace.
class RoutingsComponent : public juce::Component,
                          private RoutingTable::Listener,
                          private juce::Button::Listener
{
public:
    RoutingsComponent (BoardHost* owner, RoutingTable& table);
    ~RoutingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // Places row k at (0, 35 k, 372, 30).
    void layoutRows();

    int getNumRows() const noexcept { return rows.size(); }
    RoutingRow* getRow (int index) const noexcept { return rows[index]; }
    RoutingRow* rowOf (const Routing&) const noexcept;

private:
    void routingAdded (Routing&) override;
    void routingRemoved (Routing&) override;
    void routingChanged (Routing&) override;
    void buttonClicked (juce::Button*) override;
    void rowsChanged();

    BoardHost* owner = nullptr;
    RoutingTable& table;
    juce::OwnedArray<RoutingRow> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingsComponent)
};
