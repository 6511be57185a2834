#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/TimeSource.h"
#include "engines/SenderThread.h"
#include "support/Wait.h"

namespace
{
constexpr double periodMs = 40.0;
constexpr int generousMs = 5000;

// An output with a frame due every period from `firstDueMs`; it can be held
// inside its call to show what a removal waits for.
struct FakeOutput : SenderThread::Output
{
    explicit FakeOutput (double firstDueMs)
        : dueAt (firstDueMs)
    {
    }

    double sendDueFrames (double nowMs) noexcept override
    {
        inside = true;
        while (hold.load())
            std::this_thread::yield();
        calls.fetch_add (1);
        while (nowMs >= dueAt.load())
        {
            sent.fetch_add (1);
            dueAt.store (dueAt.load() + periodMs);
        }
        inside = false;
        return dueAt.load();
    }

    std::atomic<double> dueAt;
    std::atomic<int> sent { 0 };
    std::atomic<int> calls { 0 };
    std::atomic<bool> hold { false };
    std::atomic<bool> inside { false };
};
} // namespace

// Two outputs on one thread each get every frame as time moves; a removed
// one is never called again while the other goes on.
TEST (SenderThread, RunsEveryOutputsDueFramesUntilItIsRemoved)
{
    TimeSource::TestClock clock { 1000, 1000.0 };
    SenderThread thread (clock);
    FakeOutput a (1000.0), b (1000.0 + periodMs / 2);

    ASSERT_TRUE (thread.add (a));
    ASSERT_TRUE (thread.add (b));
    EXPECT_TRUE (thread.serves (a));
    ASSERT_TRUE (waitUntil ([&]
                            { return a.sent.load() == 1; },
                            generousMs, 1));
    EXPECT_EQ (b.sent.load(), 0) << "not due yet";

    clock.advance (periodMs);
    ASSERT_TRUE (waitUntil ([&]
                            { return a.sent.load() == 2 && b.sent.load() == 1; },
                            generousMs, 1));

    thread.remove (a);
    EXPECT_FALSE (thread.serves (a));
    const auto callsAtRemoval = a.calls.load();
    clock.advance (periodMs);
    ASSERT_TRUE (waitUntil ([&]
                            { return b.sent.load() == 2; },
                            generousMs, 1));
    EXPECT_EQ (a.calls.load(), callsAtRemoval);
    EXPECT_EQ (a.sent.load(), 2);
}

// An output may be destroyed once `remove` returns: a removal made while the
// thread is inside the output waits for it to come out.
TEST (SenderThread, ARemovalWaitsForThePassThatUsesTheOutput)
{
    TimeSource::TestClock clock { 1000, 1000.0 };
    SenderThread thread (clock);
    FakeOutput output (1000.0);
    output.hold = true;
    ASSERT_TRUE (thread.add (output));
    ASSERT_TRUE (waitUntil ([&]
                            { return output.inside.load(); },
                            generousMs, 1));

    std::atomic<bool> removed { false };
    std::thread remover ([&]
                         {
                             thread.remove (output);
                             removed = true; });
    // Long enough for a removal that did not wait to have returned.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (removed.load());

    output.hold = false;
    remover.join();
    EXPECT_FALSE (output.inside.load());
}

TEST (SenderThread, AFullTableRefusesAnotherOutput)
{
    TimeSource::TestClock clock { 1000, 1000.0 };
    SenderThread thread (clock);
    std::vector<std::unique_ptr<FakeOutput>> outputs;
    for (int i = 0; i <= SenderThread::capacity; ++i)
        outputs.push_back (std::make_unique<FakeOutput> (1.0e9));

    for (int i = 0; i < SenderThread::capacity; ++i)
        ASSERT_TRUE (thread.add (*outputs[(size_t) i]));
    EXPECT_FALSE (thread.add (*outputs.back()));

    // A freed slot is taken again.
    thread.remove (*outputs.front());
    EXPECT_TRUE (thread.add (*outputs.back()));
    for (auto& output : outputs)
        thread.remove (*output);
}
