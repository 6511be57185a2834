#pragma once

#include <juce_core/juce_core.h>

// Every file the program writes goes to a temporary file beside its target,
// is synced to disk and then renamed over the target. A crash, a full disk or
// a refused write therefore never leaves a half-written file and never
// destroys the previous one.

// Why the target was not replaced, in words an operator can act on.
juce::Result writeFileAtomically (const juce::File& target, const juce::String& text);

// Returns false when the target was not replaced.
inline bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, text).wasOk();
}
