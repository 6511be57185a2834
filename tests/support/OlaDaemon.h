#pragma once

#include <memory>
#include <string>

#include "support/NetworkNamespace.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

// An olad of the test's own inside a network namespace, with its
// configuration and its log ("olad.log") in a fresh folder. OLA's Art-Net
// node needs an interface other than loopback and broadcasts timecode on its
// network: the namespace gets a veth pair, 10.77.0.1/24, for it. The
// namespace must outlive the daemon.
class OlaDaemon
{
public:
    // olad and ola_timecode (package ola) are both there.
    static bool isInstalled();

    // Prefix that runs a command as the user olad: olad refuses to run as
    // root, and what talks to it runs as the same user.
    static constexpr const char* asOladUser = "/usr/sbin/runuser -u olad -- ";

    explicit OlaDaemon (const NetworkNamespace& ns);

    bool started() const noexcept { return process != nullptr && process->started(); }
    const std::string& whyNotStarted() const noexcept { return problem; }

    // Answering on its RPC port. Until then ola_timecode would start a
    // daemon of its own instead of talking to this one.
    bool isAnswering() const;

    // Owned by the user olad, for other files of the test (scripts, logs).
    const TempFolder& folder() const noexcept { return config; }
    juce::String log() const { return config.child ("olad.log").loadFileAsString(); }

private:
    const NetworkNamespace& ns;
    std::string problem;
    TempFolder config;
    std::unique_ptr<SpawnedProcess> process;
};
