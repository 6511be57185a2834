#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/FollowPoint.h"
#include "engines/OutputHost.h"
#include "model/Routing.h"

class InputModule;

// Every routing of a workspace, in creation order (the order documents list
// them and the routing list shows them), each output's routings in stack
// order, and the rules by which an input's changes reach the outputs it
// feeds. It is the host every output engine asks for its feeds. Message thread.
class RoutingTable : public OutputHost
{
public:
    // Views of the table; told after the change.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void routingAdded (Routing&) {}
        // The routing is still readable; it is gone once this returns.
        virtual void routingRemoved (Routing&) {}
        // Its names, colour, priority or active mark changed.
        virtual void routingChanged (Routing&) {}
    };

    RoutingTable() = default;
    // Newest first, so that each output chooses again against the routings still present.
    ~RoutingTable() override;

    void addListener (Listener* l);
    void removeListener (Listener* l);

    int size() const noexcept { return (int) routings.size(); }
    bool isEmpty() const noexcept { return routings.empty(); }
    Routing* operator[] (int index) const noexcept;
    int indexOf (const Routing*) const noexcept;

    // Inserts the routing into its output's stack at `priority` (appended when
    // the stack is shorter) and keeps `priority` as given.
    Routing& add (const Routing& routing);

    // The routing leaves its output's stack and the table; the output then
    // chooses its input again.
    void remove (Routing& routing);
    void removeAllFrom (const InputModule& input);
    void removeAllInto (const SenderEngine& output);
    void clear();

    // The routings into an output, in stack order.
    juce::Array<Routing*> stackOf (const SenderEngine& output) const;

    // The routing at `slot` of the output's stack moves to `newIndex` (the
    // last place when beyond it); priorities are then the stack positions.
    // False when nothing moved.
    bool move (const SenderEngine& output, int slot, int newIndex);

    // Priorities become the stack positions again, after a drag changed the stack.
    void renumber (const SenderEngine& output);

    // Routings are renamed by their module, not by the old name: two inputs may share a name.
    void renameInput (const InputModule& input, const juce::String& to);

    // The rules an input applies to the outputs of its routings, in list order.
    // Push: an output not following a higher priority jumps to the input's time.
    void pushInput (const InputModule& input);
    // Start: every output starts following at the routing's priority.
    void startInput (const InputModule& input);
    // Release: an output that followed at this priority or lower chooses again.
    void releaseInput (const InputModule& input);
    // Follow: an output following this input at its priority takes its pace.
    void followInput (const InputModule& input, const FollowPoint& point);

    // OutputHost
    std::vector<Feed> feeds (const SenderEngine& output) const override;
    void outputRenamed (const SenderEngine& output, const juce::String& from, const juce::String& to) override;

    // Marks a routing active or not and tells the views.
    void setActive (Routing& routing, bool active);

private:
    struct Stack
    {
        const SenderEngine* output = nullptr;
        juce::Array<Routing*> routings;
    };

    Stack* findStack (const SenderEngine& output) const;
    Stack& stackFor (const SenderEngine& output);
    void changed (Routing&);
    template <typename Call>
    void tell (Call&& call);

    std::vector<std::unique_ptr<Routing>> routings;
    // Few outputs and few routings each: a list searched in order is quick enough.
    std::vector<std::unique_ptr<Stack>> stacks;
    // A view may come or go while the others are told: each call walks a copy.
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingTable)
};
