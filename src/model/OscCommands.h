#pragma once

#include <juce_osc/juce_osc.h>

class Workspace;

// The remote control of a workspace's generators over OSC, one message at a
// time on the message thread. A message names its generator; every generator
// of that name obeys:
//   /MirevoApp <name> <command>          play, pause, stop, back, clock (toggles time of day)
//   /MirevoApp <name> <h> <m> <s> <ms>   locate (a time of day, 00:00:00.000 to 23:59:59.999)
// Anything else, of any shape or type, is ignored.
namespace OscCommands
{
inline constexpr const char* addressPattern = "/MirevoApp";

void apply (Workspace& workspace, const juce::OSCMessage& message);
} // namespace OscCommands
