#include "InstanceChannel.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr int pollMs = 200;
constexpr int readTimeoutMs = 2000;

bool addressOf (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size());
    return true;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}
} // namespace

InstanceChannel::InstanceChannel (juce::File file)
    : juce::Thread ("Instance channel")
    , socketFile (std::move (file))
{
}

InstanceChannel::~InstanceChannel()
{
    signalThreadShouldExit();
    wakePipe.wake();
    stopThread (2 * pollMs + readTimeoutMs);

    if (listener >= 0)
    {
        ::close (listener);
        socketFile.deleteFile();
    }
}

bool InstanceChannel::sendToRunning (const juce::File& socketFile, const juce::String& message)
{
    sockaddr_un address;
    if (! addressOf (socketFile, address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;

    bool delivered = false;
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
    {
        const auto utf8 = message.toStdString().substr (0, (size_t) longestMessage);
        // The running program answers one byte once it has the whole message.
        if (writeAll (fd, utf8.data(), utf8.size()) && ::shutdown (fd, SHUT_WR) == 0)
        {
            pollfd p { fd, POLLIN, 0 };
            char answer = 0;
            delivered = ::poll (&p, 1, readTimeoutMs) == 1 && ::recv (fd, &answer, 1, 0) == 1;
        }
    }

    ::close (fd);
    return delivered;
}

bool InstanceChannel::listen (std::function<void (const juce::String&)> onMessage)
{
    sockaddr_un address;
    if (! addressOf (socketFile, address))
        return false;

    // Nobody answered on it, so a socket file left here belongs to a program that is gone.
    socketFile.deleteFile();

    listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;

    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::chmod (address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen (listener, 4) != 0)
    {
        ::close (listener);
        listener = -1;
        return false;
    }

    deliver = std::make_shared<std::function<void (const juce::String&)>> (std::move (onMessage));
    startThread();
    return true;
}

void InstanceChannel::run()
{
    // Between connections the thread sleeps until one comes or the channel closes.
    while (! threadShouldExit())
    {
        // Without a wake pipe the thread looks for the end by itself every poll period.
        pollfd p[2] = { { listener, POLLIN, 0 }, { wakePipe.readEnd(), POLLIN, 0 } };
        const bool canBeWoken = wakePipe.canWake();
        if (::poll (p, canBeWoken ? 2 : 1, canBeWoken ? -1 : pollMs) < 1 || (p[0].revents & POLLIN) == 0)
            continue;

        const int fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;

        // A peer that sends more than a path, or never finishes, is dropped.
        std::string message;
        char buffer[512];
        bool complete = false;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) readTimeoutMs;
        while ((int) message.size() <= longestMessage && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd r { fd, POLLIN, 0 };
            if (::poll (&r, 1, pollMs) != 1)
                continue;
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n == 0)
            {
                complete = true;
                break;
            }
            if (n < 0)
                break;
            message.append (buffer, (size_t) n);
        }

        if (complete && (int) message.size() <= longestMessage)
        {
            const char ok = 1;
            writeAll (fd, &ok, 1);
            const auto text = juce::String::fromUTF8 (message.data(), (int) message.size());
            juce::MessageManager::callAsync ([target = deliver, text]
                                             { (*target) (text); });
        }
        ::close (fd);
    }
}
