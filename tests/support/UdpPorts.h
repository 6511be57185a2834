#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

// A port the kernel just handed out and nobody holds: tests running side by
// side never meet on it, as they could on a port derived from their pids.
inline int freeUdpPort()
{
    juce::DatagramSocket probe (false);
    return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : -1;
}

// A UDP port on 127.0.0.1 held the way most programs hold one: without
// address or port reuse, so that it binds only where no socket is bound.
struct HeldPort
{
    explicit HeldPort (int port)
    {
        fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((uint16_t) port);
        a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        held = ::bind (fd, (sockaddr*) &a, sizeof (a)) == 0;
    }
    ~HeldPort() { ::close (fd); }
    HeldPort (const HeldPort&) = delete;
    HeldPort& operator= (const HeldPort&) = delete;

    int fd = -1;
    bool held = false;
};
