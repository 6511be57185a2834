#pragma once

#include <juce_core/juce_core.h>

// Where OSC control listens: what a workspace document keeps, the
// preferences page shows and the OSC port binds to.
struct OscSettings
{
    // Empty: every address of the machine.
    juce::String ip { "127.0.0.1" };
    int port = 9001;
    bool enabled = false;
};
