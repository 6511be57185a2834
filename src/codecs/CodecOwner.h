#pragma once

#include <juce_core/juce_core.h>

class LogHost;

// What a codec needs from the module it serves: where its records go and the
// module name they carry. The module attaches itself, so that a codec never
// searches for its surroundings and runs the same with or without a window.
class CodecOwner
{
public:
    virtual ~CodecOwner() = default;

    // Message thread. Null while the module is outside a workspace: its
    // records are dropped then, as nobody would ever read them.
    virtual LogHost* getLogHost() = 0;

    virtual juce::String getModuleName() const = 0;
};
