#pragma once

#include <string>

#include "SpawnedProcess.h"

// A private network namespace that lives as long as this object (held by a
// file descriptor, so nothing is left behind if the test process dies). Its
// loopback is up; nothing else exists until a test adds it. Needs root.
// Every process still inside when it goes is killed: only the test put
// processes there, and some (a daemon that forks away) would otherwise stay.
class NetworkNamespace
{
public:
    NetworkNamespace();
    ~NetworkNamespace();

    NetworkNamespace (const NetworkNamespace&) = delete;
    NetworkNamespace& operator= (const NetworkNamespace&) = delete;

    bool isAvailable() const noexcept { return fd >= 0; }

    // Kills, by process id, every process that lives in the namespace.
    void killProcessesInside() const;
    const std::string& whyUnavailable() const noexcept { return reason; }

    // Prefix that runs a command inside: "nsenter --net=... ".
    std::string enterCommand() const;

    // Runs a shell command inside the namespace.
    CommandResult run (const std::string& command) const;

    // Adds a veth pair (both ends here, both up) with address/prefix and
    // broadcast on the first end. False with the reason when it fails.
    bool addVethPair (const std::string& address, const std::string& broadcast, std::string& error) const;

    // While one exists, sockets created on this thread belong to the namespace.
    class Scope
    {
    public:
        explicit Scope (const NetworkNamespace& ns);
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        bool entered() const noexcept { return isEntered; }

    private:
        int original = -1;
        bool isEntered = false;
    };

private:
    int fd = -1;
    std::string reason;
};
