#include "OscInput.h"

#include "engines/OscDatagram.h"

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
    const std::unique_ptr<Batch> unsent (waiting.exchange (nullptr));
}

bool OscInput::acceptDatagram (const void* data, size_t size)
{
    auto message = OscDatagram::parseMessage (data, size);
    if (! message.has_value() || ! message->getAddressPattern().matches (address))
        return false;

    // Only this thread ever puts a batch back, so nothing can be waiting in
    // between: the message thread can only have taken it.
    std::unique_ptr<Batch> batch (waiting.exchange (nullptr));
    if (batch == nullptr)
        batch = std::make_unique<Batch>();

    batch->push_back (std::move (*message));
    if ((int) batch->size() > queueCapacity)
    {
        batch->pop_front();
        dropped.fetch_add (1);
    }
    waiting.store (batch.release());

    triggerAsyncUpdate();
    return true;
}

void OscInput::deliverQueued()
{
    // What arrives meanwhile comes with the next turn of the message loop.
    const std::unique_ptr<Batch> batch (waiting.exchange (nullptr));
    if (batch == nullptr || ! handler)
        return;

    for (const auto& message : *batch)
        handler (message);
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
