#pragma once

#include <juce_core/juce_core.h>

// Where the live clocks' web page is served, if at all: what a workspace
// document keeps, the preferences page shows and the page's server binds to.
struct WebSettings
{
    static constexpr int defaultPort = 9080;

    bool enabled = false;
    // Empty: every address of the machine (the phones and tablets on the show network).
    juce::String ip;
    int port = defaultPort;

    bool operator== (const WebSettings&) const = default;
};
