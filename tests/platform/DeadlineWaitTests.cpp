/*
 * Tests DeadlineWait on real time. A sleep with the word unchanged must last until its deadline.
 * It must return at once when the word already differs from the expected value or the deadline has
 * passed. A store followed by wakeAll must end a long sleep early.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/DeadlineWait.h"
#include "core/TimeSource.h"

// These run on real time: they check the sleep itself.

TEST (DeadlineWait, SleepsToTheDeadlineNotPastItByMuch)
{
    std::atomic<std::uint32_t> word { 7 };
    // A sub-millisecond, a few-millisecond and a longer deadline; each must be reached, less 1 µs
    // for rounding.
    for (const double ahead : { 0.4, 3.3, 12.0 })
    {
        const auto deadline = TimeSource::highResolutionMs() + ahead;
        DeadlineWait::sleepUntil (word, 7, deadline);
        const auto woke = TimeSource::highResolutionMs();
        EXPECT_GE (woke, deadline - 0.001) << ahead;
        // A loaded machine may wake us late; an early return would be the fault.
        EXPECT_LT (woke, deadline + 200.0) << ahead;
    }
}

TEST (DeadlineWait, ReturnsAtOnceWhenTheWordAlreadyChangedOrTheDeadlinePassed)
{
    std::atomic<std::uint32_t> word { 8 };
    const auto start = TimeSource::highResolutionMs();
    // The word is 8, not 7, so this returns at once despite its 5 s deadline; the next call
    // expects 8, but its deadline has already passed.
    DeadlineWait::sleepUntil (word, 7, start + 5'000.0);
    DeadlineWait::sleepUntil (word, 8, start - 1.0);
    EXPECT_LT (TimeSource::highResolutionMs() - start, 1'000.0);
}

TEST (DeadlineWait, AWakeEndsTheSleepEarly)
{
    std::atomic<std::uint32_t> word { 1 };
    std::atomic<double> wokeAt { 0.0 };
    const auto start = TimeSource::highResolutionMs();

    std::thread sleeper ([&]
                         {
                             // Sleeps in its longest slices until the word moves.
                             while (word.load() == 1)
                                 DeadlineWait::sleepUntil (word, 1, TimeSource::highResolutionMs() + 60'000.0);
                             wokeAt = TimeSource::highResolutionMs(); });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto wakeAt = TimeSource::highResolutionMs();
    // The word changes before wakeAll, so the sleeper's loop ends once it wakes.
    word.store (2);
    DeadlineWait::wakeAll (word);
    sleeper.join();

    EXPECT_GE (wokeAt.load(), wakeAt);
    EXPECT_LT (wokeAt.load() - wakeAt, 150.0) << "woken by the word, not by a timeout";
    EXPECT_LT (wokeAt.load() - start, 5'000.0);
}
