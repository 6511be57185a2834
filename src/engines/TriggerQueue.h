#pragma once

#include <atomic>
#include <mutex>

#include <juce_core/juce_core.h>

// The HTTP notifier's settings; each workspace has its one set.
class HttpTriggerSettings
{
public:
    static constexpr int noUpdateIntervalId = 12;

    // Where and how often the events go.
    struct Target
    {
        juce::String address { "http://127.0.0.1:8080" };
        juce::String identifier;
        int intervalId = 1;
    };

    // Read by sender threads and the delivery thread, written on the message thread.
    std::atomic<bool> enabled { false };

    // Any thread. The lock is held only to copy the few strings (a reference
    // count each), so the message thread never waits for the delivery thread.
    Target getTarget() const;
    juce::String getAddress() const { return getTarget().address; }
    juce::String getIdentifier() const { return getTarget().identifier; }
    int getIntervalId() const { return getTarget().intervalId; }

    // Message thread.
    void setTarget (const Target&);
    void setAddress (const juce::String&);
    void setIdentifier (const juce::String&);
    void setIntervalId (int);

private:
    mutable juce::SpinLock lock;
    Target target;
};

struct TriggerEvent
{
    juce::String outputName;
    int frame = 0;
    juce::String time;
    bool dropFrame = false;
    int fps = 0;
    int state = 0;
    juce::uint32 counter = 0;
};

// Start, stop and per-frame events of outputs in Ext mode, waiting for the
// HTTP notifier. Producers only ever try the lock (a bounded number of
// times): a queue still busy drops the event and counts it. Bounded, because nothing may grow without limit on a show machine
// that runs for days: past the capacity the oldest events go first.
class TriggerQueue
{
public:
    static constexpr int capacity = 10'000;

    TriggerQueue();

    // False when the lock was busy and the event was dropped (and counted).
    bool tryPush (TriggerEvent event);

    // Takes everything queued so far (the notifier's side).
    std::vector<TriggerEvent> takeAll();

    int size();
    std::uint64_t droppedOldest() const noexcept { return dropped.load(); }
    std::uint64_t droppedBusy() const noexcept { return busy.load(); }

private:
    // Producers try it a few times; it is only ever held for one push or for
    // swapping the rings, so a sender meets it busy almost never.
    std::mutex lock;
    static constexpr int pushAttempts = 16;
    std::vector<TriggerEvent> events; // a ring of `capacity` slots
    // The ring handed to the consumer by swapping, emptied outside the lock.
    std::vector<TriggerEvent> spare;
    std::mutex takeLock;
    size_t head = 0;
    size_t count = 0;
    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<std::uint64_t> busy { 0 };
};

// "%02d:%02d:%02d.%03d" of the UTC time of day of a wall-clock instant.
juce::String formatUtcTimeOfDay (juce::int64 wallClockMs);
