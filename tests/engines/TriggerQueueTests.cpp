/*
 * Tests a bounded trigger queue: pushing past capacity keeps the newest events in order, discards
 * the oldest and counts them; takeAll empties the queue; tryPush refuses instead of blocking while
 * the consumer holds the lock; and a millisecond time formats as UTC time of day.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/TimeSource.h"
#include "engines/TriggerQueue.h"

TEST (TriggerQueue, BoundedOldestFirstAndCountsDrops)
{
    TriggerQueue queue;
    // Every push succeeds even past capacity, because a full queue drops its oldest event rather
    // than refusing the new one.
    for (int i = 0; i < TriggerQueue::capacity + 3; ++i)
        ASSERT_TRUE (queue.tryPush ({ "Sender 1", i, "00:00:00.000", false, 25, 1, 0 }));

    EXPECT_EQ (queue.size(), TriggerQueue::capacity);
    EXPECT_EQ (queue.droppedOldest(), 3u);

    const auto events = queue.takeAll();
    ASSERT_EQ ((int) events.size(), TriggerQueue::capacity);
    // Frames 0, 1 and 2 were dropped, so the oldest kept is frame 3.
    EXPECT_EQ (events.front().frame, 3);
    EXPECT_EQ (events.back().frame, TriggerQueue::capacity + 2);
    EXPECT_EQ (queue.size(), 0);
}

TEST (TriggerQueue, BusyQueueDropsInsteadOfWaiting)
{
    TriggerQueue queue;
    std::atomic<bool> inside { false }, release { false };

    // takeAll holds the lock while it copies; a producer meeting it must not wait.
    for (int i = 0; i < 50'000; ++i)
        queue.tryPush ({ "S", i, "", false, 25, 1, 0 });

    std::thread consumer ([&]
                          {
                              inside = true;
                              while (! release)
                                  queue.takeAll(); });
    while (! inside)
        std::this_thread::yield();

    // Bounded in time, not in tries: under load the consumer may not run for a while.
    int refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Stops at the first refusal, or at the deadline.
    for (int i = 0; refused == 0 && std::chrono::steady_clock::now() < deadline; ++i)
        if (! queue.tryPush ({ "S", i, "", false, 25, 1, 0 }))
            ++refused;

    release = true;
    consumer.join();
    EXPECT_GT (refused, 0) << "at least one push met the consumer holding the lock";
}

TEST (TriggerQueue, UtcTimeOfDay)
{
    EXPECT_EQ (formatUtcTimeOfDay (0), "00:00:00.000");
    // 20,000 whole days are discarded; 45,296,789 ms is 12 h, 34 min, 56 s and 789 ms.
    EXPECT_EQ (formatUtcTimeOfDay (86'400'000LL * 20'000 + 45'296'789), "12:34:56.789");
}
