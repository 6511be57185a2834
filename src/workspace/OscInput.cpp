#include "OscInput.h"

#include "workspace/OscDatagram.h"

namespace
{
// Lets the thread notice a disconnect while no datagram arrives.
constexpr int readyWaitMs = 20;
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
        stopThread (10 * readyWaitMs + 1000);
        socket = nullptr;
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

    while (! threadShouldExit())
    {
        const auto ready = socket->waitUntilReady (true, readyWaitMs);
        if (ready < 0)
            return;
        if (ready == 0 || threadShouldExit())
            continue;

        const auto read = socket->read (buffer.getData(), (int) OscDatagram::maximumSize + 1, false);
        if (read > 0)
            acceptDatagram (buffer.getData(), (size_t) read);
    }
}
