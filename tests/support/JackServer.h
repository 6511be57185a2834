#pragma once

#include <memory>
#include <string>

#include "support/SpawnedProcess.h"

// A private JACK server with the dummy driver, for end-to-end tests. Its name
// is unique to the test process and is exported as JACK_DEFAULT_SERVER, so
// that every JACK client of this process (JUCE's device, jack_connect, ...)
// talks to it and to no other server on the machine.
class JackServer
{
public:
    explicit JackServer (int sampleRate = 48000, int period = 256);
    ~JackServer();

    bool isRunning() const noexcept { return running; }

    // Ends the server (SIGTERM, as a crash or an operator's kill would) and
    // starts it again under the same name: clients see it die and come back.
    void stop();
    bool start();
    const std::string& getName() const noexcept { return name; }

    // "jack_lsp" output: one port per line.
    std::string listPorts() const;

    // The first port whose name ends with `suffix` and starts with a client other than "system".
    std::string findClientPort (const std::string& suffix) const;

    bool connect (const std::string& from, const std::string& to) const;

private:
    int sampleRate, period;
    std::string name;
    std::unique_ptr<SpawnedProcess> process;
    bool running = false;
};
