#include "SocketOptions.h"

#include <sys/socket.h>

bool allowPortSharing (juce::DatagramSocket& socket) noexcept
{
    const auto handle = socket.getRawSocketHandle();
    if (handle < 0)
        return false;

    int one = 1;
    return ::setsockopt (handle, SOL_SOCKET, SO_REUSEPORT, &one, sizeof (one)) == 0;
}
