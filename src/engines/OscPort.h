#pragma once

#include <memory>

#include <juce_core/juce_core.h>

#include "engines/OscInput.h"
#include "engines/OscSettings.h"

// The OSC control socket: bound as the settings say, bound anew whenever
// they change, and read by an OscInput on the input's own thread, never
// through the framework's OSC receiver, whose parser a single malformed
// datagram can make corrupt memory.
class OscPort
{
public:
    OscPort (const juce::String& addressPattern, OscInput::Handler handlerOnMessageThread);
    ~OscPort();

    // Closes the socket it had and, when enabled, listens on `address`
    // (empty: every address) at `port`.
    void configure (bool enabled, const juce::String& address, int port);
    // Stops listening; the settings stay as they were.
    void close();

    bool isListening() const noexcept { return socket != nullptr; }
    // -1 while nothing listens.
    int getBoundPort() const;
    // What configure was last given: the one copy of the workspace's OSC settings.
    OscSettings getSettings() const { return settings; }
    // Why the last configure that switched OSC on left nothing listening; empty when it listens.
    const juce::String& getError() const noexcept { return error; }
    OscInput& getInput() noexcept { return input; }

private:
    OscSettings settings;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::String error;
    OscInput input;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPort)
};
