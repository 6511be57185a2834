#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>

#include <juce_core/juce_core.h>

#include "engines/TriggerQueue.h"

// Delivers the trigger events of "Ext" outputs to the HTTP address, on a
// thread of its own: every update interval it POSTs one JSON batch of all
// events queued since the last batch; with "No update" it POSTs each start
// and stop of an output at once and leaves the per-frame events out. A batch
// that fails or times out is sent again with the next one; what waits is
// bounded like the queue itself, the oldest events going first, and every
// event lost on the way (full queue, busy queue, full retry store) is
// counted. Producers never wait for this thread: they only try the queue's lock.
class HttpTriggerDelivery : private juce::Thread
{
public:
    // A few seconds at most: a hanging server costs one late batch, not a stalled thread.
    static constexpr int requestTimeoutMs = 3000;
    // How soon a start or stop leaves with "No update".
    static constexpr int noUpdatePollMs = 20;
    // How often the queue is emptied into the next batch between sends, which
    // keeps every take of the queue's lock short.
    static constexpr int collectPeriodMs = 100;
    // After a failed "No update" request: do not hammer a server that is down.
    static constexpr int noUpdateRetryMs = 1000;
    static constexpr int idlePeriodMs = 250;
    static constexpr size_t maximumWaiting = (size_t) TriggerQueue::capacity;

    struct Status
    {
        juce::String lastSuccess;    // local time of the last delivered batch, empty before one
        int lastSuccessEvents = 0;   // events in it
        juce::String lastError;      // local time and reason of the last failure, empty before one
        std::uint64_t delivered = 0; // events delivered since start
        std::uint64_t dropped = 0;   // events lost since start
        int waiting = 0;             // events kept for the next batch
        int requests = 0;            // requests made since start
    };

    // Delivers what the workspace's outputs queue, as its settings say.
    HttpTriggerDelivery (TriggerQueue& queue, HttpTriggerSettings& settings);
    ~HttpTriggerDelivery() override;

    // Any thread.
    Status getStatus() const;

    // Milliseconds between batches for an interval identifier; 0 for "No update".
    // Unknown identifiers (a hand-edited document) mean one second.
    static int intervalMs (int intervalId) noexcept;

    // The request body: {"identifier":..., "dropped":..., "events":[{"outputName":...,
    // "frame":..., "time":..., "dropFrame":..., "fps":..., "state":..., "counter":...}, ...]}.
    static juce::String toJson (const juce::String& identifier, const std::deque<TriggerEvent>& events,
                                std::uint64_t droppedSinceLastBatch);

private:
    void run() override;
    // Moves the queued events into `waiting`; with `startsAndStopsOnly` the
    // per-frame events are left out.
    void collect (bool startsAndStopsOnly);
    bool send (const HttpTriggerSettings::Target& target);
    std::uint64_t droppedTotal() const noexcept;
    void publish (const std::function<void (Status&)>& change);

    TriggerQueue& queue;
    HttpTriggerSettings& settings;
    std::atomic<bool> stopping { false };

    // Delivery thread only.
    std::deque<TriggerEvent> waiting;
    std::map<juce::String, int> lastStateOf; // per output: 1 runs, 0 stopped
    std::uint64_t droppedAtLastDelivery = 0;
    juce::String lastFailure;

    // Written by the delivery thread, read by anyone.
    std::atomic<std::uint64_t> droppedWaiting { 0 };
    mutable juce::SpinLock statusLock;
    Status status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HttpTriggerDelivery)
};
