/*
 * Lets one program per user accept document paths from later starts over a Unix-domain stream
 * socket. listen() takes a lock file, removes a stale socket left by a killed program, binds with
 * owner-only permissions, records the bound inode and starts a thread. run() polls the listener, a
 * wake pipe and every peer, gathers each peer's bytes until it half-closes, answers with one byte
 * and posts the text to the message thread. sendToRunning() is the client side: it writes, shuts
 * down its write half and waits for that byte. The destructor wakes and stops the thread, then
 * unlinks the socket only if it is still the one bound.
 */
#include "InstanceChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "core/Utf8.h"

namespace
{
// Used as the poll timeout when the wake pipe cannot wake the thread; the destructor waits four of
// these, 800 ms, for the thread to stop.
constexpr int pollMs = 200;
// How long sendToRunning waits for the one-byte answer.
constexpr int answerTimeoutMs = 2000;
constexpr int backlog = 64;

// Fills a zeroed sockaddr_un. The path must be non-empty and shorter than sun_path, so the zero
// written by memset stays as its terminator.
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

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error instead of SIGPIPE. Any error or zero-byte send returns false, with no retry.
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

juce::String reasonOf (int error)
{
    return juce::String (std::strerror (error));
}

// A socket file is left behind when its program was killed. It may be removed
// only when nobody accepts on it any more: a connection that is refused says
// so; one that succeeds, or waits in a full queue, means a program serves it.
enum class Previous
{
    // Nothing exists at the path.
    none,
    // A socket that nobody accepts on.
    gone,
    serving,
    // Something other than a socket; it is never removed.
    notSocket
};

// lstat reports a symbolic link at the path as notSocket instead of following it.
Previous previousOwner (const sockaddr_un& address)
{
    struct stat info;
    if (::lstat (address.sun_path, &info) != 0)
        return Previous::none;
    if (! S_ISSOCK (info.st_mode))
        return Previous::notSocket;

    const int probe = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // When no probe can be made, the file is taken as served, so it is not removed on doubt.
    if (probe < 0)
        return Previous::serving;
    // The probe is non-blocking, so a full accept queue fails with an error other than
    // ECONNREFUSED or ENOENT and, like a success, counts as serving.
    const bool refused = ::connect (probe, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 && (errno == ECONNREFUSED || errno == ENOENT);
    ::close (probe);
    return refused ? Previous::gone : Previous::serving;
}

// One accepted connection. fd becomes -1 once the peer is dropped, deadline is a
// millisecond-counter value, and received grows until the peer half-closes.
struct Peer
{
    int fd = -1;
    juce::uint32 deadline = 0;
    std::string received;
};

// Milliseconds from now to the deadline, negative once it passed; the counter wraps.
int remainingMs (juce::uint32 deadline, juce::uint32 now)
{
    // The unsigned difference, cast to int, keeps its sign across the wrap. For example, deadline
    // 5 and now 4294967291 give 10.
    return (int) (deadline - now);
}
} // namespace

InstanceChannel::InstanceChannel (juce::File file, int timeoutMs)
    : juce::Thread ("Instance channel")
    , socketFile (std::move (file))
    , peerTimeoutMs (timeoutMs)
{
}

// The wake pipe ends a poll that has no timeout, so the thread sees the exit flag without waiting
// for a peer.
InstanceChannel::~InstanceChannel()
{
    signalThreadShouldExit();
    wakePipe.wake();
    stopThread (4 * pollMs);

    if (listener >= 0)
    {
        ::close (listener);

        // The framework's file deletion takes a socket for a folder and leaves it.
        struct stat info;
        const auto path = socketFile.getFullPathName().toStdString();
        // Device and inode are compared with those recorded at bind, so a socket that another
        // program re-created at the path is left in place.
        if (::lstat (path.c_str(), &info) == 0 && info.st_dev == boundDevice && info.st_ino == boundInode)
            ::unlink (path.c_str());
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
        // Truncating to longestMessage bytes keeps the message within the receiver's limit.
        const auto utf8 = message.toStdString().substr (0, (size_t) longestMessage);
        // The running program answers one byte once it has the whole message.
        if (writeAll (fd, utf8.data(), utf8.size()) && ::shutdown (fd, SHUT_WR) == 0)
        {
            pollfd p { fd, POLLIN, 0 };
            char answer = 0;
            // Delivery needs one byte within answerTimeoutMs. The receiver closes without
            // answering a message it refuses, so recv then returns 0 and the send counts as
            // failed.
            delivered = ::poll (&p, 1, answerTimeoutMs) == 1 && ::recv (fd, &answer, 1, 0) == 1;
        }
    }

    ::close (fd);
    return delivered;
}

std::optional<juce::String> InstanceChannel::textOfMessage (const char* data, size_t size)
{
    // Exactly longestMessage bytes is still accepted; length is checked before UTF-8 validity.
    if (size > (size_t) longestMessage)
    {
        juce::Logger::writeToLog ("Instance channel: a message of more than " + juce::String (longestMessage) + " bytes was refused");
        return std::nullopt;
    }
    if (! Utf8::isValidText (data, size))
    {
        juce::Logger::writeToLog ("Instance channel: a message of " + juce::String ((int) size) + " bytes was refused: it is not UTF-8 text");
        return std::nullopt;
    }
    return juce::String::fromUTF8 (data, (int) size);
}

bool InstanceChannel::isServed (const juce::File& file)
{
    sockaddr_un address;
    // Only probes the socket; a path too long for an address reads as not served.
    return addressOf (file, address) && previousOwner (address) == Previous::serving;
}

juce::Result InstanceChannel::listen (std::function<void (const juce::String&)> onMessage)
{
    sockaddr_un address;
    if (! addressOf (socketFile, address))
        return juce::Result::fail ("the path \"" + socketFile.getFullPathName() + "\" is too long for a socket");

    // Two programs starting at once must not both take the socket for a stale
    // one: the check, the removal and the bind happen under one lock.
    const auto lockPath = socketFile.getFullPathName() + ".lock";
    // If the lock file cannot be opened, the check, removal and bind go ahead without the lock.
    const int lock = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (lock >= 0)
        ::flock (lock, LOCK_EX);
    // Closing the descriptor releases the flock; every return after locking calls this first.
    const auto unlock = [lock]
    {
        if (lock >= 0)
            ::close (lock);
    };

    switch (previousOwner (address))
    {
        case Previous::serving:
            unlock();
            return juce::Result::fail ("another program serves \"" + socketFile.getFullPathName() + "\"");
        // Only a socket that nobody accepts on is removed.
        case Previous::gone:
            ::unlink (address.sun_path);
            break;
        case Previous::none:
        case Previous::notSocket: // left as it is: the bind below says why it cannot be used
            break;
    }

    listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
    {
        const auto error = errno;
        unlock();
        return juce::Result::fail ("no socket could be made: " + reasonOf (error));
    }

    struct stat info;
    // The first failing step ends the chain with its errno. chmod restricts the socket to its
    // owner before listen admits connections, and lstat records what was bound for the destructor.
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::chmod (address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen (listener, backlog) != 0 || ::lstat (address.sun_path, &info) != 0)
    {
        // errno is copied before close and the lock release can change it.
        const auto error = errno;
        ::close (listener);
        listener = -1;
        unlock();
        return juce::Result::fail ("\"" + socketFile.getFullPathName() + "\" could not be bound: " + reasonOf (error));
    }
    boundDevice = info.st_dev;
    boundInode = info.st_ino;
    // Released only after listen, so a program starting at the same time finds a socket being
    // served.
    unlock();

    // Held through a shared pointer that each posted message copies.
    deliver = std::make_shared<std::function<void (const juce::String&)>> (std::move (onMessage));
    startThread();
    return juce::Result::ok();
}

void InstanceChannel::run()
{
    // Every connection is read as its bytes come, none waits for another; the
    // thread sleeps until a connection, bytes, a peer's deadline or the end.
    std::vector<Peer> peers;
    std::vector<pollfd> polled;
    // Without a working wake pipe, poll wakes every pollMs to check the exit flag.
    const bool canBeWoken = wakePipe.canWake();

    const auto drop = [] (Peer& peer)
    {
        ::close (peer.fd);
        peer.fd = -1;
    };

    while (! threadShouldExit())
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The timeout is the nearest peer deadline, clamped at zero. For example, with no wake
        // pipe and a peer 150 ms from its deadline, min(200, 150) = 150; with a wake pipe and no
        // peers it stays -1 and poll waits without limit.
        int timeout = canBeWoken ? -1 : pollMs;
        for (auto& peer : peers)
        {
            const auto left = std::max (0, remainingMs (peer.deadline, now));
            timeout = timeout < 0 ? left : std::min (timeout, left);
        }

        polled.clear();
        // The listener and the wake pipe take slots 0 and 1, so peer i is at polled[i + 2]; peers
        // must not change between building this list and reading revents.
        polled.push_back ({ listener, POLLIN, 0 });
        polled.push_back ({ wakePipe.readEnd(), POLLIN, 0 });
        for (auto& peer : peers)
            polled.push_back ({ peer.fd, POLLIN, 0 });

        // A failed poll, such as one interrupted by a signal, just recomputes the timeout and
        // polls again.
        if (::poll (polled.data(), (nfds_t) polled.size(), timeout) < 0)
            continue;

        for (size_t i = 0; i < peers.size(); ++i)
        {
            auto& peer = peers[i];
            if ((polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            char buffer[1024];
            // Reads until the socket would block, the peer closes or an error occurs; more than
            // longestMessage bytes drops the peer without an answer.
            for (;;)
            {
                const auto n = ::recv (peer.fd, buffer, sizeof (buffer), 0);
                if (n > 0)
                {
                    peer.received.append (buffer, (size_t) n);
                    // A peer that sends more than a path is dropped.
                    if ((int) peer.received.size() > longestMessage)
                    {
                        drop (peer);
                        break;
                    }
                    continue;
                }

                // Zero bytes means the peer has half-closed, so the whole message is in.
                if (n == 0)
                {
                    if (auto text = textOfMessage (peer.received.data(), peer.received.size()))
                    {
                        // The answer byte is sent before the message is posted to the message
                        // thread.
                        const char ok = 1;
                        writeAll (peer.fd, &ok, 1);
                        // The lambda copies the shared pointer, so the callback lives on while the
                        // message waits, even if the channel is gone.
                        juce::MessageManager::callAsync ([target = deliver, message = std::move (*text)]
                                                         { (*target) (message); });
                    }
                    drop (peer);
                }
                else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                {
                    drop (peer);
                }
                break;
            }
        }

        // Deadlines are checked after the reads, so a peer whose last bytes arrived in this pass
        // has already been served.
        const auto later = juce::Time::getMillisecondCounter();
        for (auto& peer : peers)
            if (peer.fd >= 0 && remainingMs (peer.deadline, later) <= 0)
                drop (peer);
        // Compacts away every peer that was dropped in this pass.
        peers.erase (std::remove_if (peers.begin(), peers.end(), [] (const Peer& p)
                                     { return p.fd < 0; }),
                     peers.end());

        if ((polled[0].revents & POLLIN) != 0)
        {
            // The listener is non-blocking, so the loop accepts every pending connection and ends
            // when accept fails.
            for (;;)
            {
                const int fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                // At maximumPeers the oldest peer is closed to make room; for example, a 17th
                // connection evicts the first.
                if ((int) peers.size() >= maximumPeers)
                {
                    ::close (peers.front().fd);
                    peers.erase (peers.begin());
                }
                // The deadline counts from this pass's counter reading plus peerTimeoutMs.
                peers.push_back ({ fd, later + (juce::uint32) peerTimeoutMs, {} });
            }
        }
    }

    // Only the peers are closed here; the destructor closes the listener.
    for (auto& peer : peers)
        ::close (peer.fd);
}
