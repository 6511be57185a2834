#include "Workspace.h"

#include <algorithm>
#include <cmath>

#include "model/ModuleNaming.h"
#include "model/OscCommands.h"

Workspace::Workspace (TimeSource::Clock& clockToUse, LogHost* logToUse, juce::AudioDeviceManager* devicesToUse)
    : clock (clockToUse)
    , log (logToUse)
    , devices (devicesToUse)
    , dawLinkSocket ([this] (const juce::uint8* data, int size)
                     { handDawLinkDatagram (data, size); })
    , oscPort (OscCommands::addressPattern, [this] (const juce::OSCMessage& m)
               { OscCommands::apply (*this, m); })
{
}

Workspace::~Workspace()
{
    // No command may reach a module while the modules go.
    oscPort.close();
    receiverTicker.stopTimer();
    dawLinkTicker.stopTimer();
    dawLinkSocket.close();
    listeners.clear();
    clear();
}

void Workspace::addListener (Listener* l)
{
    if (std::find (listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back (l);
}

void Workspace::removeListener (Listener* l)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end());
}

template <typename Call>
void Workspace::tell (Call&& call)
{
    // A listener may add or remove listeners while it is told.
    const auto copy = listeners;
    for (auto* l : copy)
        if (std::find (listeners.begin(), listeners.end(), l) != listeners.end())
            call (*l);
}

//==============================================================================
GeneratorInput* Workspace::addGenerator (const juce::String& name, int startMs, int timeMs, int displayMode)
{
    if (! hasRoomForInput())
        return nullptr;

    auto input = std::make_unique<GeneratorInput> (clock, &routings, name, startMs, timeMs);
    input->setDisplayMode (displayMode);
    return static_cast<GeneratorInput*> (adopt (std::move (input)));
}

ReceiverInput* Workspace::addReceiver (const ReceiverInput::Settings& settings)
{
    if (! hasRoomForInput())
        return nullptr;

    auto input = std::make_unique<ReceiverInput> (clock, &routings, settings, log, devices);
    input->applyDeviceChoices();
    return static_cast<ReceiverInput*> (adopt (std::move (input)));
}

void Workspace::openDawLinkSocket()
{
    if (dawLinkSocket.getBoundPort() < 0)
        dawLinkSocket.bind();
}

DawLinkInput* Workspace::addDawLinkInput (const juce::String& name, int displayMode, const juce::String& selection)
{
    if (! hasRoomForInput())
        return nullptr;

    // Datagrams that queued while no reader existed are stale (a stopped DAW's
    // old position, instances long gone): the first reader starts from what
    // arrives after it, however often readers came and went before.
    if (dawLinkSocket.getBoundPort() < 0)
        dawLinkSocket.bind();
    else if (! hasInputOf (InputKind::dawLink))
        dawLinkSocket.discardBacklog();

    auto input = std::make_unique<DawLinkInput> (&routings, log, name);
    input->setDisplayMode (displayMode);
    if (selection.isNotEmpty())
        input->selectByName (selection);

    // The first pass takes stock at once, so a new reader receives within one period.
    if (! hasInputOf (InputKind::dawLink))
        dawLinkPasses = dawLinkTicksPerAgeing;

    return static_cast<DawLinkInput*> (adopt (std::move (input)));
}

WorkspaceInput* Workspace::adopt (std::unique_ptr<WorkspaceInput> input)
{
    auto* added = input.get();
    inputs.push_back (std::move (input));
    updateTickers();
    tell ([added] (Listener& l)
          { l.inputAdded (*added); });
    return added;
}

WorkspaceOutput* Workspace::addOutput (const WorkspaceOutput::Settings& settings)
{
    if (! hasRoomForOutput())
        return nullptr;

    outputs.push_back (std::make_unique<WorkspaceOutput> (clock, settings, log, this, devices));
    auto* added = outputs.back().get();
    tell ([added] (Listener& l)
          { l.outputAdded (*added); });
    return added;
}

void Workspace::removeInput (WorkspaceInput& input)
{
    const auto it = std::find_if (inputs.begin(), inputs.end(), [&input] (const auto& i)
                                  { return i.get() == &input; });
    if (it == inputs.end())
        return;

    routings.removeAllFrom (input);
    tell ([&input] (Listener& l)
          { l.inputRemoving (input); });

    // Out of the list before it goes, so nothing it sets off while going finds it.
    auto owned = std::move (*it);
    inputs.erase (std::find (inputs.begin(), inputs.end(), nullptr));
    owned.reset();
    updateTickers();
}

void Workspace::removeOutput (WorkspaceOutput& output)
{
    const auto it = std::find_if (outputs.begin(), outputs.end(), [&output] (const auto& o)
                                  { return o.get() == &output; });
    if (it == outputs.end())
        return;

    routings.removeAllInto (output.getEngine());
    tell ([&output] (Listener& l)
          { l.outputRemoving (output); });

    auto owned = std::move (*it);
    outputs.erase (std::find (outputs.begin(), outputs.end(), nullptr));
    owned.reset();
}

void Workspace::clear()
{
    // Routings point at modules; they go first.
    routings.clear();

    while (! inputs.empty())
        removeInput (*inputs.back());
    while (! outputs.empty())
        removeOutput (*outputs.back());
}

//==============================================================================
WorkspaceInput* Workspace::findInput (const juce::String& name) const
{
    for (const auto& input : inputs)
        if (input->getModuleName() == name)
            return input.get();
    return nullptr;
}

WorkspaceOutput* Workspace::findOutput (const juce::String& name) const
{
    for (const auto& output : outputs)
        if (output->getName() == name)
            return output.get();
    return nullptr;
}

WorkspaceOutput* Workspace::outputOf (const SenderEngine& engine) const noexcept
{
    for (const auto& output : outputs)
        if (&output->getEngine() == &engine)
            return output.get();
    return nullptr;
}

juce::String Workspace::nextInputName (const juce::String& prefix) const
{
    juce::StringArray names;
    for (const auto& input : inputs)
        names.add (input->getModuleName());
    return nextModuleName (prefix, names);
}

juce::String Workspace::nextOutputName() const
{
    juce::StringArray names;
    for (const auto& output : outputs)
        names.add (output->getName());
    return nextModuleName ("Sender ", names);
}

bool Workspace::hasInputOf (InputKind kind) const noexcept
{
    return std::any_of (inputs.begin(), inputs.end(), [kind] (const auto& i)
                        { return i->getKind() == kind; });
}

//==============================================================================
void Workspace::updateTickers()
{
    const bool receivers = hasInputOf (InputKind::receiver);
    if (receivers != receiverTicker.isTimerRunning())
        receivers ? receiverTicker.startTimer (receiverTickMs) : receiverTicker.stopTimer();

    const bool readers = hasInputOf (InputKind::dawLink);
    if (readers != dawLinkTicker.isTimerRunning())
        readers ? dawLinkTicker.startTimer (dawLinkTickMs) : dawLinkTicker.stopTimer();
}

void Workspace::tickReceivers()
{
    // A tick may remove nothing, but a listener it tells might: walk by index.
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i]->getKind() == InputKind::receiver)
            static_cast<ReceiverInput&> (*inputs[i]).tickInput();
}

void Workspace::tickDawLink()
{
    // What queued is read before silence is judged: after a stall of the
    // program the labels that arrived meanwhile are not silence.
    if (hasInputOf (InputKind::dawLink))
        dawLinkSocket.readQueued();

    if (dawLinkPasses >= dawLinkTicksPerAgeing)
    {
        dawLinkPasses = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i]->getKind() == InputKind::dawLink)
                static_cast<DawLinkInput&> (*inputs[i]).age();
    }

    tell ([] (Listener& l)
          { l.dawLinkRead(); });
    ++dawLinkPasses;
}

void Workspace::handDawLinkDatagram (const juce::uint8* data, int size)
{
    // The kernel stamps arrivals in real time: on a clock of its own (a
    // test's simulated time) a datagram counts as arriving when it is read,
    // so that how the machine happens to schedule the test never shows up
    // as an age in simulated time.
    const auto ageMs = &clock == &TimeSource::systemClock() ? dawLinkSocket.ageOfCurrentDatagramMs() : 0.0;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i]->getKind() == InputKind::dawLink)
            static_cast<DawLinkInput&> (*inputs[i]).handleDatagram (data, size, ageMs);
}
