/*
 * Owns every Routing through unique pointers in creation order, and keeps per output a Stack of
 * raw pointers into them in priority order. A stack is made on the first add for its output and
 * erased when its last routing leaves. Inputs call pushInput, startInput, releaseInput and
 * followInput, which walk the list and pass each matching routing's priority to its output engine;
 * outputs in turn ask feeds for their stack. Every change reaches listeners through tell, which
 * copes with listeners being removed during a call.
 */
#include "RoutingTable.h"

#include <algorithm>

#include "engines/NamedModule.h"
#include "engines/SenderEngine.h"

RoutingTable::~RoutingTable()
{
    clear();
}

void RoutingTable::addListener (Listener* l)
{
    // Null and duplicate registrations are ignored, so each listener is told once per change.
    if (l != nullptr && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back (l);
}

void RoutingTable::removeListener (Listener* l)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end());
}

template <typename Call>
void RoutingTable::tell (Call&& call)
{
    // A copy is walked and each entry is checked against the live list. A listener removed by an
    // earlier call is skipped, and one added during the call waits for the next change.
    const auto toTell = listeners;
    for (auto* l : toTell)
        if (std::find (listeners.begin(), listeners.end(), l) != listeners.end())
            call (*l);
}

Routing* RoutingTable::operator[] (int index) const noexcept
{
    // An out-of-range index gives null instead of failing.
    return juce::isPositiveAndBelow (index, size()) ? routings[(size_t) index].get() : nullptr;
}

int RoutingTable::indexOf (const Routing* routing) const noexcept
{
    for (size_t i = 0; i < routings.size(); ++i)
        if (routings[i].get() == routing)
            return (int) i;
    return -1;
}

RoutingTable::Stack* RoutingTable::findStack (const SenderEngine& output) const
{
    for (auto& stack : stacks)
        if (stack->output == &output)
            return stack.get();
    return nullptr;
}

RoutingTable::Stack& RoutingTable::stackFor (const SenderEngine& output)
{
    if (auto* stack = findStack (output))
        return *stack;

    stacks.push_back (std::make_unique<Stack>());
    stacks.back()->output = &output;
    return *stacks.back();
}

Routing& RoutingTable::add (const Routing& routing)
{
    routings.push_back (std::make_unique<Routing> (routing));
    auto& added = *routings.back();

    if (added.output != nullptr)
    {
        auto& stack = stackFor (*added.output).routings;
        // Example: with a stack of 2, priority 1 inserts between the two, while priority 5 or -1
        // appends. The stored priority stays 5 or -1, so priorities can differ from stack
        // positions until renumber runs.
        if (added.priority >= 0 && added.priority < stack.size())
            stack.insert (added.priority, &added);
        else
            stack.add (&added);
    }

    tell ([&added] (Listener& l)
          { l.routingAdded (added); });
    return added;
}

void RoutingTable::remove (Routing& routing)
{
    const auto index = indexOf (&routing);
    if (index < 0)
        return;

    if (routing.output != nullptr)
    {
        if (auto* stack = findStack (*routing.output))
        {
            stack->routings.removeFirstMatchingValue (&routing);
            // An empty stack is erased, so findStack then returns null, and stackOf and feeds give
            // empty results.
            if (stack->routings.isEmpty())
                stacks.erase (std::find_if (stacks.begin(), stacks.end(), [stack] (const auto& s)
                                            { return s.get() == stack; }));
        }
        // The output chooses only after the routing has left its stack, so the choice sees only
        // the routings that remain.
        routing.output->chooseActiveInput();
    }

    // Taken out of the list before the views hear of it, and deleted after.
    auto owned = std::move (routings[(size_t) index]);
    routings.erase (routings.begin() + index);
    tell ([&routing] (Listener& l)
          { l.routingRemoved (routing); });
}

void RoutingTable::removeAllFrom (const InputModule& input)
{
    // The walk runs backwards because remove erases from the list; indices below the current one
    // stay valid.
    for (int i = size(); --i >= 0;)
        if (routings[(size_t) i]->input == &input)
            remove (*routings[(size_t) i]);
}

void RoutingTable::removeAllInto (const SenderEngine& output)
{
    for (int i = size(); --i >= 0;)
        if (routings[(size_t) i]->output == &output)
            remove (*routings[(size_t) i]);
}

void RoutingTable::clear()
{
    while (! routings.empty())
        remove (*routings.back());
}

juce::Array<Routing*> RoutingTable::stackOf (const SenderEngine& output) const
{
    if (auto* stack = findStack (output))
        return stack->routings;
    return {};
}

bool RoutingTable::move (const SenderEngine& output, int slot, int newIndex)
{
    auto* stack = findStack (output);
    // Example: in a stack of 3, move (output, 0, 9) clamps the target to 2, moves the first
    // routing last, and renumbers the priorities to 0, 1 and 2.
    if (stack == nullptr || newIndex == slot || slot < 0 || slot >= stack->routings.size())
        return false;

    stack->routings.move (slot, std::min (newIndex, stack->routings.size() - 1));
    renumber (output);
    return true;
}

void RoutingTable::renumber (const SenderEngine& output)
{
    if (auto* stack = findStack (output))
        for (int k = 0; k < stack->routings.size(); ++k)
            if (stack->routings[k]->priority != k)
            {
                // Only routings whose priority differs are reported, so renumbering an already
                // ordered stack tells nobody.
                stack->routings[k]->priority = k;
                changed (*stack->routings[k]);
            }
}

void RoutingTable::renameInput (const InputModule& input, const juce::String& to)
{
    for (auto& routing : routings)
        if (routing->input == &input)
        {
            routing->inputName = to;
            changed (*routing);
        }
}

void RoutingTable::outputRenamed (const SenderEngine& output, const juce::String&, const juce::String& to)
{
    for (auto& routing : routings)
        if (routing->output == &output)
        {
            routing->outputName = to;
            changed (*routing);
        }
}

std::vector<OutputHost::Feed> RoutingTable::feeds (const SenderEngine& output) const
{
    std::vector<Feed> result;
    if (auto* stack = findStack (output))
        for (auto* routing : stack->routings)
            if (routing->input != nullptr)
                result.push_back ({ routing->priority, routing->input->isLive(), routing->input->currentTimeMs() });
    return result;
}

void RoutingTable::pushInput (const InputModule& input)
{
    // One reading for every output: a running input's time moves between
    // reads, and outputs fed by one input must land on the same frame.
    const auto timeMs = input.currentTimeMs();
    for (size_t i = 0; i < routings.size(); ++i)
        if (auto& r = *routings[i]; r.input == &input && r.output != nullptr)
            r.output->pushInput (r.priority, timeMs);
}

void RoutingTable::startInput (const InputModule& input)
{
    for (size_t i = 0; i < routings.size(); ++i)
        if (auto& r = *routings[i]; r.input == &input && r.output != nullptr)
        {
            r.output->startInput (r.priority);
            setActive (r, true);
        }
}

void RoutingTable::releaseInput (const InputModule& input)
{
    // Every routing from this input loses its active mark, whatever its output decides to follow
    // next.
    for (size_t i = 0; i < routings.size(); ++i)
        if (auto& r = *routings[i]; r.input == &input && r.output != nullptr)
        {
            r.output->releaseInput (r.priority);
            setActive (r, false);
        }
}

void RoutingTable::followInput (const InputModule& input, const FollowPoint& point)
{
    for (size_t i = 0; i < routings.size(); ++i)
        if (auto& r = *routings[i]; r.input == &input && r.output != nullptr)
            r.output->followInput (r.priority, point);
}

void RoutingTable::setActive (Routing& routing, bool active)
{
    routing.active = active;
    changed (routing);
}

void RoutingTable::changed (Routing& routing)
{
    tell ([&routing] (Listener& l)
          { l.routingChanged (routing); });
}
