/*
 * Holds a workspace's HTTP notifier settings and the bounded queue of trigger events. Settings are
 * read and written under a spin lock as one Target copy. The queue is a ring of `capacity` events
 * under a mutex that producers only try-lock; when the ring is full, the oldest event is
 * overwritten. `takeAll` swaps the ring with a spare under the lock, then moves the events out of
 * the spare with the lock released, so producers wait at most for the swap.
 */
#include "TriggerQueue.h"

HttpTriggerSettings::Target HttpTriggerSettings::getTarget() const
{
    const juce::SpinLock::ScopedLockType l (lock);
    return target;
}

void HttpTriggerSettings::setTarget (const Target& newTarget)
{
    const juce::SpinLock::ScopedLockType l (lock);
    target = newTarget;
}

void HttpTriggerSettings::setAddress (const juce::String& address)
{
    // The copy, the change and the write-back each take the lock separately, so this relies on all
    // setters running on the message thread alone.
    auto t = getTarget();
    t.address = address;
    setTarget (t);
}

void HttpTriggerSettings::setIdentifier (const juce::String& identifier)
{
    auto t = getTarget();
    t.identifier = identifier;
    setTarget (t);
}

void HttpTriggerSettings::setIntervalId (int intervalId)
{
    auto t = getTarget();
    t.intervalId = intervalId;
    setTarget (t);
}

TriggerQueue::TriggerQueue()
    : events ((size_t) capacity)
    , spare ((size_t) capacity)
{
}

bool TriggerQueue::tryPush (TriggerEvent event)
{
    std::unique_lock<std::mutex> l (lock, std::defer_lock);
    // Up to pushAttempts non-blocking tries with an empty body; if none succeeds, the event is
    // counted in `busy` and dropped.
    for (int attempt = 0; attempt < pushAttempts && ! l.try_lock(); ++attempt)
    {
    }

    if (! l.owns_lock())
    {
        busy.fetch_add (1);
        return false;
    }

    if (count == (size_t) capacity)
    {
        // Full ring example: head 3, count 10000 becomes head 4, count 9999, and the write below
        // lands in slot (4 + 9999) % 10000 = 3, the old head.
        head = (head + 1) % (size_t) capacity;
        --count;
        dropped.fetch_add (1);
    }

    events[(head + count) % (size_t) capacity] = std::move (event);
    ++count;
    return true;
}

std::vector<TriggerEvent> TriggerQueue::takeAll()
{
    // Serialises consumers: a second `takeAll` would otherwise swap the spare back while the first
    // is still moving events out of it.
    const std::lock_guard<std::mutex> taking (takeLock);

    size_t takenHead = 0;
    size_t takenCount = 0;
    {
        const std::lock_guard<std::mutex> l (lock);
        // Both vectors keep `capacity` elements after the moves, so producers can keep writing
        // into the swapped-in ring straight away.
        std::swap (events, spare);
        takenHead = head;
        takenCount = count;
        head = 0;
        count = 0;
    }

    std::vector<TriggerEvent> result;
    result.reserve (takenCount);
    for (size_t i = 0; i < takenCount; ++i)
        result.push_back (std::move (spare[(takenHead + i) % (size_t) capacity]));
    return result;
}

int TriggerQueue::size()
{
    std::lock_guard<std::mutex> l (lock);
    return (int) count;
}

juce::String formatUtcTimeOfDay (juce::int64 wallClockMs)
{
    // The double modulo keeps negative instants within the day: -1 ms gives 86399999 and prints
    // 23:59:59.999.
    const auto msOfDay = ((wallClockMs % 86'400'000) + 86'400'000) % 86'400'000;
    return juce::String::formatted ("%02d:%02d:%02d.%03d",
                                    (int) (msOfDay / 3'600'000), (int) (msOfDay / 60'000 % 60),
                                    (int) (msOfDay / 1000 % 60), (int) (msOfDay % 1000));
}
