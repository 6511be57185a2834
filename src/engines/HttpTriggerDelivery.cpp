/*
 * Runs a delivery loop on its own thread. Each pass, collect moves the queue's events into
 * `waiting`, and send POSTs all of `waiting` as one JSON batch, clearing it only when the request
 * is delivered, so a failed batch goes out again with the next. The interval setting chooses
 * between timed batches and immediate "No update" sends with a retry delay. The shared Status is
 * changed only through publish under a spin lock, so getStatus can copy it from any thread.
 */
#include "HttpTriggerDelivery.h"

#include "platform/HttpPost.h"
#include "core/TimeSource.h"

namespace
{
// Identifiers 1 to 11 of the interval choice; 12 is "No update".
constexpr int intervalsMs[] = { 1000, 2000, 5000, 10'000, 30'000, 60'000, 120'000,
                                300'000, 600'000, 1'800'000, 3'600'000 };

// The program can hold a few hundred outputs; past this many names some are stale.
constexpr size_t maximumTrackedOutputs = 1024;

juce::String localTimeNow()
{
    return juce::Time (TimeSource::wallClockMs()).formatted ("%H:%M:%S");
}

// With due at 0xFFFFFFF0 and now at 0x10 after the wrap, now - due is 32, so due is reached; with
// now at 0xFFFFFFE0 the difference is -16 and it is not.
bool reached (juce::uint32 now, juce::uint32 due) noexcept
{
    // The millisecond counter wraps after 49 days; compare by difference.
    return (juce::int32) (now - due) >= 0;
}
} // namespace

HttpTriggerDelivery::HttpTriggerDelivery (TriggerQueue& queueToDrain, HttpTriggerSettings& settingsToUse)
    : juce::Thread ("HTTP triggers")
    , queue (queueToDrain)
    , settings (settingsToUse)
{
    // All members are initialised before this line, so run can start at once on the new thread.
    startThread();
}

HttpTriggerDelivery::~HttpTriggerDelivery()
{
    // stopping is handed to HttpPost::post and silences the failure log in send; notify wakes a
    // wait in run so the loop sees the exit flag, and the stop waits up to 5000 ms.
    stopping = true;
    signalThreadShouldExit();
    notify();
    stopThread (requestTimeoutMs + 2000);
}

int HttpTriggerDelivery::intervalMs (int intervalId) noexcept
{
    if (intervalId == HttpTriggerSettings::noUpdateIntervalId)
        return 0;
    // Identifier 3, for example, reads intervalsMs[2], which is 5000 ms.
    if (intervalId >= 1 && intervalId <= (int) std::size (intervalsMs))
        return intervalsMs[intervalId - 1];
    return intervalsMs[0];
}

juce::String HttpTriggerDelivery::toJson (const juce::String& identifier, const std::deque<TriggerEvent>& events,
                                          std::uint64_t droppedSinceLastBatch)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) events.size());
    for (const auto& e : events)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("outputName", e.outputName);
        o->setProperty ("frame", e.frame);
        o->setProperty ("time", e.time);
        o->setProperty ("dropFrame", e.dropFrame);
        o->setProperty ("fps", e.fps);
        o->setProperty ("state", e.state);
        o->setProperty ("counter", (juce::int64) e.counter);
        list.add (juce::var (o));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("identifier", identifier);
    root->setProperty ("dropped", (juce::int64) droppedSinceLastBatch);
    root->setProperty ("events", list);
    // Each DynamicObject is held by the var that wraps it. The true argument asks for the JSON on
    // one line.
    return juce::JSON::toString (juce::var (root), true);
}

HttpTriggerDelivery::Status HttpTriggerDelivery::getStatus() const
{
    Status copy;
    {
        const juce::SpinLock::ScopedLockType l (statusLock);
        copy = status;
    }
    // The total is read from the atomic counters outside the lock, so the stored status never has
    // to keep it.
    copy.dropped = droppedTotal();
    return copy;
}

std::uint64_t HttpTriggerDelivery::droppedTotal() const noexcept
{
    return queue.droppedOldest() + queue.droppedBusy() + droppedWaiting.load();
}

void HttpTriggerDelivery::publish (const std::function<void (Status&)>& change)
{
    const juce::SpinLock::ScopedLockType l (statusLock);
    change (status);
    // waiting belongs to the delivery thread, and publish is called only from that thread's
    // collect, send and run.
    status.waiting = (int) waiting.size();
}

void HttpTriggerDelivery::collect (bool startsAndStopsOnly)
{
    auto taken = queue.takeAll();
    if (taken.empty())
        return;

    // Clearing forgets every output, so the next event of each counts as a change and is kept even
    // with "No update".
    if (lastStateOf.size() > maximumTrackedOutputs)
        lastStateOf.clear();

    for (auto& event : taken)
    {
        // The first event of an output, or one whose state differs from its
        // last, is a start or a stop; the others are frames of a running output.
        auto [entry, isNew] = lastStateOf.try_emplace (event.outputName, event.state);
        // If output A was last seen at 1 and an event brings 0, it is a change; a further event
        // with 0 is not.
        const bool changed = isNew || entry->second != event.state;
        entry->second = event.state;

        if (startsAndStopsOnly && ! changed)
            continue;
        waiting.push_back (std::move (event));
    }

    size_t lost = 0;
    // Trimming after the pushes keeps the newest events, so a failed batch plus a full queue loses
    // the oldest.
    while (waiting.size() > maximumWaiting)
    {
        waiting.pop_front();
        ++lost;
    }
    droppedWaiting.fetch_add (lost);
    // The empty change still refreshes status.waiting.
    publish ([] (Status&) {});
}

bool HttpTriggerDelivery::send (const HttpTriggerSettings::Target& target)
{
    const auto dropped = droppedTotal();
    // The batch reports only the losses since the last delivered batch: 10 counted then and 13 now
    // give 3. A failed send leaves droppedAtLastDelivery alone, so the next batch reports those
    // losses as well.
    const auto body = toJson (target.identifier, waiting, dropped - droppedAtLastDelivery);
    const auto outcome = HttpPost::post (target.address, "application/json", body, requestTimeoutMs, &stopping);

    if (outcome.delivered)
    {
        const auto count = (int) waiting.size();
        waiting.clear();
        droppedAtLastDelivery = dropped;
        if (lastFailure.isNotEmpty())
            juce::Logger::writeToLog ("HTTP trigger delivery to " + target.address + " works again");
        lastFailure.clear();
        publish ([count] (Status& s)
                 {
                     ++s.requests;
                     s.lastSuccess = localTimeNow();
                     s.lastSuccessEvents = count;
                     s.delivered += (std::uint64_t) count; });
        return true;
    }

    // A server that stays down fills no log: each new reason is written once.
    if (! stopping.load() && outcome.error != lastFailure)
        juce::Logger::writeToLog ("HTTP trigger delivery to " + target.address + " failed: " + outcome.error);
    // lastFailure is kept even while stopping, so the same reason is not logged again later.
    lastFailure = outcome.error;
    publish ([&outcome] (Status& s)
             {
                 ++s.requests;
                 s.lastError = localTimeNow() + " " + outcome.error; });
    return false;
}

void HttpTriggerDelivery::run()
{
    auto lastSendMs = TimeSource::millisecondCounter();
    // retryAtMs starts at now, so the first "No update" send is not held back.
    auto retryAtMs = lastSendMs;

    while (! threadShouldExit())
    {
        if (! settings.enabled.load())
        {
            // Switched off: what waits is not sent later to a surprised server.
            queue.takeAll();
            waiting.clear();
            lastStateOf.clear();
            publish ([] (Status&) {});
            lastSendMs = TimeSource::millisecondCounter();
            wait (idlePeriodMs);
            continue;
        }

        const auto target = settings.getTarget();
        const auto interval = intervalMs (target.intervalId);
        const bool noUpdate = interval == 0;

        collect (noUpdate);

        const auto now = TimeSource::millisecondCounter();
        if (noUpdate)
        {
            // retryAtMs moves only on failure. After a success it lies in the past, so the next
            // start or stop leaves on the next poll.
            if (! waiting.empty() && reached (now, retryAtMs) && ! send (target))
                retryAtMs = TimeSource::millisecondCounter() + (juce::uint32) noUpdateRetryMs;
            // Keeping lastSendMs current means that switching to a timed interval waits one full
            // interval before the first batch.
            lastSendMs = now;
            wait (noUpdatePollMs);
            continue;
        }

        if (reached (now, lastSendMs + (juce::uint32) interval))
        {
            // An empty batch is not sent: the server hears only of events.
            if (! waiting.empty())
                send (target);
            // lastSendMs moves on even when nothing was sent, so the next due time is a full
            // interval away.
            lastSendMs = now;
        }

        // With a 5000 ms interval, 4930 ms after lastSendMs the wait is 70 ms. At 1200 ms it is
        // 3800, limited to 100. Past due the value is negative and becomes 1.
        const auto untilDue = (int) (lastSendMs + (juce::uint32) interval - TimeSource::millisecondCounter());
        wait (juce::jlimit (1, collectPeriodMs, untilDue));
    }
}
