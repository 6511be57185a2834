#pragma once

#include <functional>
#include <optional>

#include <sys/types.h>

#include <juce_events/juce_events.h>

#include "platform/WakePipe.h"

// One running program per user: a later start hands its document path to the
// running program over a local socket in the user folder, then ends. Only
// the same user can reach the socket (it lives in that user's folder, with
// owner-only permissions); a message is a path of bounded length.
class InstanceChannel : private juce::Thread
{
public:
    static constexpr int longestMessage = 4096;
    // Connections read at once; beyond it the oldest is dropped, so idle
    // peers can never keep a real hand-over out.
    static constexpr int maximumPeers = 16;
    static constexpr int defaultPeerTimeoutMs = 2000;

    // A peer that has not sent its whole message within `peerTimeoutMs` is dropped.
    explicit InstanceChannel (juce::File socketFile, int peerTimeoutMs = defaultPeerTimeoutMs);
    ~InstanceChannel() override;

    // True when a running program took the message: the caller should end.
    static bool sendToRunning (const juce::File& socketFile, const juce::String& message);

    // True when a running program serves the socket (it is not asked anything).
    static bool isServed (const juce::File& socketFile);

    // Listens from now on; each message arrives on the message thread. Fails,
    // with the reason, when the socket could not be made (the program then
    // runs on alone) or another program serves it.
    juce::Result listen (std::function<void (const juce::String&)> onMessage);

    // The text of a received message, or nothing (and a log line) when its
    // bytes are no text a juce::String may be made of.
    static std::optional<juce::String> textOfMessage (const char* data, size_t size);

private:
    void run() override;

    juce::File socketFile;
    const int peerTimeoutMs;
    int listener = -1;
    // What was bound, so that only this socket is removed at the end and never a successor's.
    dev_t boundDevice = 0;
    ino_t boundInode = 0;
    // The destructor wakes the listening thread through it.
    WakePipe wakePipe;
    // Shared with the messages on their way, which may outlive the channel.
    std::shared_ptr<std::function<void (const juce::String&)>> deliver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceChannel)
};
