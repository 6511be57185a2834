/*
 * Sends datagrams to the loopback address on one fixed port through a single socket, with the
 * destination built once in the constructor.
 */
#include "plugin/DawLinkSender.h"

#include <arpa/inet.h>
#include <sys/socket.h>

DawLinkSender::DawLinkSender (int portToUse)
    : port (portToUse)
    , socket (std::make_unique<juce::DatagramSocket> (true))
{
    destination.sin_family = AF_INET;
    destination.sin_port = htons ((std::uint16_t) port);
    destination.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
}

void DawLinkSender::send (const std::uint8_t* data, int size) const noexcept
{
    // Below, MSG_DONTWAIT keeps sendto from blocking and MSG_NOSIGNAL stops it raising SIGPIPE;
    // its result is ignored.
    const auto handle = socket->getRawSocketHandle();
    if (handle < 0)
        return;

    ::sendto (handle, data, (size_t) size, MSG_DONTWAIT | MSG_NOSIGNAL,
              reinterpret_cast<const sockaddr*> (&destination), sizeof (destination));
}
