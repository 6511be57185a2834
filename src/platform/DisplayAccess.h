#pragma once

#include <juce_core/juce_core.h>

// Whether a window can be opened at all: an X display is named and answers.
// The windowing code of the framework ends the program with a crash when it
// has none, so the program asks first.
namespace DisplayAccess
{
// Empty when the display named by DISPLAY accepts a connection; otherwise why not, in words.
juce::String problem();
} // namespace DisplayAccess
