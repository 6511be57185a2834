#pragma once

#include <functional>

#include <juce_events/juce_events.h>

#include "core/WakePipe.h"

// One running program per user: a later start hands its document path to the
// running program over a local socket in the user folder, then ends. Only
// the same user can reach the socket (it lives in that user's folder, with
// owner-only permissions); a message is a path of bounded length.
class InstanceChannel : private juce::Thread
{
public:
    static constexpr int longestMessage = 4096;

    explicit InstanceChannel (juce::File socketFile);
    ~InstanceChannel() override;

    // True when a running program took the message: the caller should end.
    static bool sendToRunning (const juce::File& socketFile, const juce::String& message);

    // Listens from now on; each message arrives on the message thread. False
    // when the socket could not be made (the program then runs on alone).
    bool listen (std::function<void (const juce::String&)> onMessage);

private:
    void run() override;

    juce::File socketFile;
    int listener = -1;
    // The destructor wakes the listening thread through it.
    WakePipe wakePipe;
    // Shared with the messages on their way, which may outlive the channel.
    std::shared_ptr<std::function<void (const juce::String&)>> deliver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceChannel)
};
