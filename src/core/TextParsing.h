#pragma once

#include <optional>

#include <juce_core/juce_core.h>

// Reads typed text the way strtol does: leading white space skipped, the
// number's digits taken, anything after them ignored. Nothing when no digits
// come first or the value does not fit an int.
std::optional<int> parseLeadingInteger (const juce::String& text);
