#pragma once

#include <atomic>
#include <deque>
#include <functional>

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include "platform/WakePipe.h"

// Reads OSC datagrams from a socket on its own thread, keeps the messages
// whose address pattern matches one address, and hands them to the message
// thread. Every datagram is checked by OscDatagram before it becomes a
// message, and at most `queueCapacity` messages wait for the message thread:
// a flood drops the oldest of them instead of growing memory, because the
// latest command is the one the operator means.
class OscInput : private juce::Thread,
                 private juce::AsyncUpdater
{
public:
    using Handler = std::function<void (const juce::OSCMessage&)>;

    // More than any operator or show controller sends between two message-thread turns.
    static constexpr int queueCapacity = 64;

    OscInput (const juce::String& addressToMatch, Handler handlerOnMessageThread);
    ~OscInput() override;

    // The socket stays owned by the caller and must outlive the connection.
    void connectToSocket (juce::DatagramSocket& socket);
    // Stops the reading thread and drops the messages still queued.
    void disconnect();

    // The whole path of one datagram as the reading thread takes it; true when
    // its message was queued (pushing out the oldest when the queue is full).
    // Public so that a fuzzer can drive it without a socket.
    bool acceptDatagram (const void* data, size_t size);

    // Delivers the queued messages now (the message thread does it by itself).
    void deliverQueued();

    int getDroppedCount() const noexcept { return dropped.load(); }

private:
    void run() override;
    void handleAsyncUpdate() override;

    const juce::OSCAddress address;
    const Handler handler;
    juce::DatagramSocket* socket = nullptr;
    // Disconnect wakes the reading thread through it.
    WakePipe wakePipe;

    // The messages waiting for the message thread, oldest first. The reading
    // thread takes the batch, adds to it and puts it back; the message thread
    // takes it whole. Whoever holds the pointer owns the batch, so the two
    // threads never touch the same messages, and a full batch can lose its
    // oldest message, which a ring shared by both threads could not.
    using Batch = std::deque<juce::OSCMessage>;
    std::atomic<Batch*> waiting { nullptr };
    // Reading thread writes, anyone reads.
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscInput)
};
