#pragma once

#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A client that says exactly the bytes a test gives it, well-formed or not,
// to a server on this machine's loopback.
namespace RawHttp
{
// A connected socket, or -1.
inline int connectTo (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons ((uint16_t) port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (::connect (fd, reinterpret_cast<sockaddr*> (&to), sizeof (to)) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

inline bool sendAll (int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

// What arrives until the server closes, `maximumBytes` came, or `timeoutMs` passed.
inline std::string readUntilClosed (int fd, int timeoutMs, size_t maximumBytes = 1 << 20)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (text.size() < maximumBytes)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, (int) left) <= 0)
            break;
        char buffer[4096];
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n <= 0)
            break;
        text.append (buffer, (size_t) n);
    }
    return text;
}

// Whether the server has closed the connection (or reset it) within `timeoutMs`.
inline bool closedWithin (int fd, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, (int) left) <= 0)
            return false;
        char buffer[4096];
        const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return true;
    }
}

// One whole exchange on a fresh connection.
inline std::string exchange (int port, const std::string& request, int timeoutMs = 5000)
{
    const int fd = connectTo (port);
    if (fd < 0)
        return {};
    sendAll (fd, request);
    auto answer = readUntilClosed (fd, timeoutMs);
    ::close (fd);
    return answer;
}
} // namespace RawHttp
