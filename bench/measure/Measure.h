#pragma once

#include <juce_core/juce_core.h>

// The machine's load average (1, 5 and 15 minutes) as /proc/loadavg gives it.
juce::String loadAverage();

// LTC encode and decode CPU against libltc; false when the decoders disagree
// on the frames or miss one.
bool compareCodecs();

// CPU, memory and start-up of the built program on a private display; false
// when a step fails (no window, no output from the running senders).
bool measureProgram (const juce::String& programPath, int memoryMinutes);
