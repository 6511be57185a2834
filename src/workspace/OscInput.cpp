#include "OscInput.h"

#include "workspace/OscDatagram.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace
{
constexpr int stopWaitMs = 2000;
// Only without a wake pipe (no descriptor left) does the thread look for a disconnect by itself.
constexpr int fallbackWaitMs = 20;
} // namespace

OscInput::OscInput (const juce::String& addressToMatch, Handler handlerOnMessageThread)
    : juce::Thread ("OSC input")
    , address (addressToMatch)
    , handler (std::move (handlerOnMessageThread))
    , slots ((size_t) queueCapacity + 1)
{
}

OscInput::~OscInput()
{
    disconnect();
}

void OscInput::connectToSocket (juce::DatagramSocket& socketToRead)
{
    disconnect();
    socket = &socketToRead;
    startThread();
}

void OscInput::disconnect()
{
    if (socket != nullptr)
    {
        signalThreadShouldExit();
        wakePipe.wake();
        stopThread (stopWaitMs);
        socket = nullptr;
        wakePipe.drain();
    }

    cancelPendingUpdate();
    const auto pending = fifo.read (fifo.getNumReady());
    pending.forEach ([this] (int i)
                     { slots[(size_t) i].reset(); });
}

bool OscInput::acceptDatagram (const void* data, size_t size)
{
    auto message = OscDatagram::parseMessage (data, size);
    if (! message.has_value() || ! message->getAddressPattern().matches (address))
        return false;

    {
        const auto write = fifo.write (1);
        if (write.blockSize1 != 1)
        {
            dropped.fetch_add (1);
            return false;
        }
        slots[(size_t) write.startIndex1] = std::move (message);
    }

    triggerAsyncUpdate();
    return true;
}

void OscInput::deliverQueued()
{
    for (;;)
    {
        std::optional<juce::OSCMessage> message;
        {
            const auto read = fifo.read (1);
            if (read.blockSize1 != 1)
                return;
            message.swap (slots[(size_t) read.startIndex1]);
        }

        if (message.has_value() && handler)
            handler (*message);
    }
}

void OscInput::handleAsyncUpdate()
{
    deliverQueued();
}

void OscInput::run()
{
    // One byte more than the largest datagram taken, so a larger one shows itself.
    juce::HeapBlock<char> buffer (OscDatagram::maximumSize + 1);

    // The thread sleeps until a datagram or a disconnect arrives: an idle
    // input costs nothing.
    while (! threadShouldExit())
    {
        pollfd fds[2] = { { socket->getRawSocketHandle(), POLLIN, 0 }, { wakePipe.readEnd(), POLLIN, 0 } };
        if (fds[0].fd < 0)
            return;

        const bool canBeWoken = wakePipe.canWake();
        const auto ready = ::poll (fds, canBeWoken ? 2 : 1, canBeWoken ? -1 : fallbackWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[0].revents & POLLNVAL) != 0 || fds[1].revents != 0 || threadShouldExit())
            return;

        if ((fds[0].revents & POLLERR) != 0)
        {
            // A pending socket error (an ICMP report) is read to clear it; the input keeps listening.
            int error = 0;
            socklen_t length = sizeof (error);
            ::getsockopt (fds[0].fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }

        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const auto read = socket->read (buffer.getData(), (int) OscDatagram::maximumSize + 1, false);
        if (read > 0)
            acceptDatagram (buffer.getData(), (size_t) read);
    }
}
