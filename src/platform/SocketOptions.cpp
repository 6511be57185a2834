/*
 * Linux helpers on a juce::DatagramSocket's raw handle: SO_REUSEPORT for sharing a port, and a
 * received datagram's age from the kernel's SIOCGSTAMP stamp.
 */
#include "SocketOptions.h"

#include <algorithm>
#include <ctime>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

bool allowPortSharing (juce::DatagramSocket& socket) noexcept
{
    const auto handle = socket.getRawSocketHandle();
    if (handle < 0)
        return false;

    int one = 1;
    return ::setsockopt (handle, SOL_SOCKET, SO_REUSEPORT, &one, sizeof (one)) == 0;
}

double receivedAgeMs (juce::DatagramSocket& socket) noexcept
{
    // Ages beyond this are a clock step between the two readings, not a queue.
    constexpr double longestAgeMs = 10'000.0;

    const auto handle = socket.getRawSocketHandle();
    timeval stamp {};
    if (handle < 0 || ::ioctl (handle, SIOCGSTAMP, &stamp) != 0)
        return 0.0;

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    // Now 10.250 s against a stamp of 10.200 s gives 50 ms; a negative age from a clock step
    // becomes 0.
    const auto ageMs = (double) (now.tv_sec - stamp.tv_sec) * 1000.0 + ((double) now.tv_nsec / 1.0e6 - (double) stamp.tv_usec / 1000.0);
    return std::clamp (ageMs, 0.0, longestAgeMs);
}
