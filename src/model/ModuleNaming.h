#pragma once

#include <juce_core/juce_core.h>

// The first "<prefix><N>" (N from 1) that no existing name equals. Whenever a
// name matches, N goes up and the scan restarts from the first name, so gaps
// left by deleted modules are filled first.
juce::String nextModuleName (const juce::String& prefix, const juce::StringArray& existingNames);
