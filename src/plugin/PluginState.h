#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's saved settings and the form a host keeps them in: the
// framework's binary XML (magic number, 32-bit length, the text, a zero
// byte) with one element "state". A host hands back whatever its project
// file holds, so the text is checked (size, nesting, well-formedness) before
// the framework's XML parser sees it: that parser recurses once per level
// and loops forever on some malformed text.
struct PluginState
{
    bool offsetenabled = false;
    int offsetval = 0;
    juce::String name;
    int offsetmsf = 0;
    bool fps2997 = false;
    int clockMode = 0;
    int fpsVal = 0;
    int fps = 0;

    void writeTo (juce::MemoryBlock& destination) const;

    // Nothing when the data is no saved state; a missing attribute reads as
    // false, 0 or empty text.
    static std::optional<PluginState> read (const void* data, int sizeInBytes);

    bool operator== (const PluginState&) const = default;
};
