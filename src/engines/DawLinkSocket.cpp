#include "DawLinkSocket.h"

#include <algorithm>
#include <sys/socket.h>

#include "platform/SocketOptions.h"

namespace
{
// The plug-in sends to the loopback only: the DAW runs on this machine.
const juce::String loopbackAddress { "127.0.0.1" };
} // namespace

DawLinkSocket::DawLinkSocket (Handler handlerForEachDatagram)
    : handler (std::move (handlerForEachDatagram))
{
}

DawLinkSocket::~DawLinkSocket()
{
    close();
}

bool DawLinkSocket::bind (int port)
{
    socket = std::make_unique<juce::DatagramSocket> (false);
    allowPortSharing (*socket);
    const auto bound = socket->bindToPort (port, loopbackAddress);
    allowPortSharing (*socket);
    return bound;
}

void DawLinkSocket::close()
{
    socket.reset();
}

int DawLinkSocket::getBoundPort() const
{
    return socket != nullptr ? socket->getBoundPort() : -1;
}

int DawLinkSocket::readQueued()
{
    if (getBoundPort() < 0)
        return 0;

    int handedOn = 0;
    for (; handedOn < maximumReadsPerTick; ++handedOn)
    {
        const auto size = socket->read (buffer.data(), bufferSize, false);
        currentAgeMs = size >= minimumDatagram ? receivedAgeMs (*socket) : 0.0;
        if (! deliverBuffer (size))
            break;
    }
    currentAgeMs = 0.0;
    return handedOn;
}

void DawLinkSocket::discardBacklog()
{
    // Read directly: the framework's read cannot tell an empty queue from an
    // empty datagram, and an empty datagram must not end the discarding.
    if (getBoundPort() >= 0)
        for (int n = 0; n < maximumBacklogReads; ++n)
            if (::recv (socket->getRawSocketHandle(), buffer.data(), buffer.size(), MSG_DONTWAIT) < 0)
                break;

    buffer.fill (0);
}

bool DawLinkSocket::takeDatagram (const juce::uint8* data, int size)
{
    const auto length = juce::jlimit (0, bufferSize, size);
    std::copy (data, data + length, buffer.begin());
    return deliverBuffer (length);
}

bool DawLinkSocket::deliverBuffer (int size)
{
    if (size < minimumDatagram)
        return false;

    if (handler)
        handler (buffer.data(), size);
    return true;
}
