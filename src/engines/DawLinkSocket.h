#pragma once

#include <array>
#include <functional>

#include <juce_core/juce_core.h>

#include "core/DawLinkDatagram.h"

// The DAW-link socket: the loopback port every MVDAWReader instance sends its
// transport to. Whoever ticks it (the workspace's DAW-link timer, on the message thread)
// reads what queued into one buffer the size of the largest datagram and
// hands each datagram on; nothing here runs on a thread of its own.
class DawLinkSocket
{
public:
    // Gets each datagram long enough to judge, on the thread that reads.
    using Handler = std::function<void (const juce::uint8* data, int size)>;

    static constexpr int defaultPort = DawLinkDatagram::port;
    static constexpr int bufferSize = DawLinkDatagram::identificationSize;
    static constexpr int minimumDatagram = DawLinkDatagram::minimumSize;
    // Sixteen thousand datagrams a second at a 4 ms tick, more than a dozen
    // plug-ins on the shortest audio blocks send; a flood beyond it waits in
    // (and overflows) the socket instead of holding the message thread.
    static constexpr int maximumReadsPerTick = 64;
    // The socket's buffer holds a few hundred datagrams; this only ends the
    // discarding should a sender outrun it.
    static constexpr int maximumBacklogReads = 4096;

    explicit DawLinkSocket (Handler handlerForEachDatagram);
    ~DawLinkSocket();

    // Binds to `port` on 127.0.0.1, shared with other programs and instances
    // (0: a port the kernel chooses). A failed bind leaves a socket that is
    // never read; false then.
    bool bind (int port = defaultPort);
    void close();
    // -1 while nothing is bound.
    int getBoundPort() const;

    // Reads what queued, at most maximumReadsPerTick datagrams, handing each
    // on; a datagram too short to judge ends the reading there. Returns how
    // many were handed on.
    int readQueued();

    // Throws away everything that queued (up to maximumBacklogReads
    // datagrams) and clears the buffer.
    void discardBacklog();

    // One datagram as a read hands it over: copied over the start of the
    // buffer (bytes a shorter one does not cover stay from the one before)
    // and handed on. False, with nothing handed on, for one too short to
    // judge. Public so that a fuzzer can drive it without a socket.
    bool takeDatagram (const juce::uint8* data, int size);

    // While a datagram is handed on: how long ago it reached the machine. A
    // program that stalled reads a backlog whose datagrams arrived in time.
    double ageOfCurrentDatagramMs() const noexcept { return currentAgeMs; }

private:
    bool deliverBuffer (int size);

    const Handler handler;
    std::unique_ptr<juce::DatagramSocket> socket;
    std::array<juce::uint8, bufferSize> buffer {};
    double currentAgeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DawLinkSocket)
};
