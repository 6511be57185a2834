#pragma once

#include <optional>

#include <juce_core/juce_core.h>

// What an operator may type into a sender's fields. Bad text is refused, never
// corrected, so that the field shows its previous value again.

enum class OffsetField
{
    hours,
    minutes,
    seconds,
    subSecond
};

// The milliseconds an accepted offset field stands for, nothing when refused.
// The sub-second field counts frames at `nominalFps` in display mode 0,
// hundredths in mode 1 and milliseconds otherwise.
std::optional<int> offsetFieldMs (OffsetField field, const juce::String& text, int displayMode, int nominalFps);

// Only plain IPv4 text is taken: a leading zero could be read as octal by
// other tools, and a host name would mean a lookup on the sender thread.
bool isValidArtNetAddress (const juce::String& text);
