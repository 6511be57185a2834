#include "OscCommands.h"

#include <vector>

#include "model/Workspace.h"

namespace OscCommands
{
namespace
{
constexpr juce::int64 lastTimeMs = 24 * 3600 * 1000 - 1;

// Gathered before any of them acts: a command may make views add or remove listeners, never modules.
std::vector<GeneratorInput*> generatorsNamed (Workspace& workspace, const juce::String& name)
{
    std::vector<GeneratorInput*> found;
    for (int i = 0; i < workspace.getNumInputs(); ++i)
        if (auto* generator = dynamic_cast<GeneratorInput*> (&workspace.getInput (i)); generator != nullptr && generator->getModuleName() == name)
            found.push_back (generator);
    return found;
}
} // namespace

void apply (Workspace& workspace, const juce::OSCMessage& message)
{
    if (message.size() == 5)
    {
        if (! message[0].isString())
            return;
        for (int i = 1; i < 5; ++i)
            if (! message[i].isInt32())
                return;

        const auto timeMs = ((juce::int64) message[1].getInt32() * 3600 + (juce::int64) message[2].getInt32() * 60 + message[3].getInt32()) * 1000 + message[4].getInt32();
        // A generator's own fields set a time of day; anything outside it is as malformed as a wrong type.
        if (timeMs < 0 || timeMs > lastTimeMs)
            return;

        for (auto* generator : generatorsNamed (workspace, message[0].getString()))
            generator->locate ((int) timeMs);
        return;
    }

    if (message.size() != 2 || ! message[0].isString() || ! message[1].isString())
        return;

    const auto command = message[1].getString().trim().toLowerCase();
    for (auto* generator : generatorsNamed (workspace, message[0].getString().trim()))
    {
        if (command == "play")
            generator->play();
        else if (command == "pause")
            generator->pause();
        else if (command == "stop")
            generator->stop();
        else if (command == "back")
            generator->back();
        else if (command == "clock")
            generator->setTimeOfDay (! generator->isRunningTimeOfDay());
    }
}
} // namespace OscCommands
