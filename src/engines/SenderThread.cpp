#include "engines/SenderThread.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "platform/DeadlineWait.h"

namespace
{
// With nothing due the thread still looks again this often; the sleep itself
// caps a sleep shorter than this.
constexpr double idleSleepMs = 1000.0;
// A frame that fell due while the others were sent is sent in the same wake,
// but a pass that keeps finding frames due (an output whose placement is
// still being written) sleeps after this many and looks again at once.
constexpr int passesPerWake = 4;
constexpr int destroyTimeoutMs = 1000;
} // namespace

SenderThread::SenderThread (TimeSource::Clock& timeToUse)
    : juce::Thread ("Sender thread")
    , time (timeToUse)
{
}

SenderThread::~SenderThread()
{
    signalThreadShouldExit();
    wake();
    stopThread (destroyTimeoutMs);
}

bool SenderThread::add (Output& output)
{
    if (serves (output))
        return true;

    for (int i = 0; i < capacity; ++i)
    {
        if (slots[(size_t) i].load() != nullptr)
            continue;

        slots[(size_t) i].store (&output);
        if (slotsInUse.load() <= i)
            slotsInUse.store (i + 1);
        if (! isThreadRunning())
            startThread();
        wake();
        return true;
    }
    return false;
}

void SenderThread::remove (Output& output)
{
    bool removed = false;
    for (auto& slot : slots)
        if (slot.load() == &output)
        {
            slot.store (nullptr);
            removed = true;
        }
    if (! removed)
        return;

    // The thread may have read the slot before it was cleared, only inside a
    // pass that began before; once that pass ends nothing holds the output.
    const auto seen = passes.load();
    if ((seen & 1) != 0)
        while (passes.load() == seen)
            std::this_thread::yield();
}

bool SenderThread::serves (const Output& output) const noexcept
{
    const auto used = slotsInUse.load();
    for (int i = 0; i < used; ++i)
        if (slots[(size_t) i].load() == &output)
            return true;
    return false;
}

void SenderThread::wake() noexcept
{
    word.fetch_add (1);
    DeadlineWait::wakeAll (word);
}

double SenderThread::sendAllDue() noexcept
{
    auto earliest = std::numeric_limits<double>::infinity();
    const auto now = time.highResolutionMs() + rideAlongMs;
    const auto used = slotsInUse.load();
    for (int i = 0; i < used; ++i)
        if (auto* output = slots[(size_t) i].load())
            earliest = std::min (earliest, output->sendDueFrames (now));
    return earliest;
}

void SenderThread::run()
{
    while (! threadShouldExit())
    {
        // Read before the pass: a placement made during it changes the word,
        // and the sleep below then returns at once.
        const auto seen = word.load();
        auto next = time.highResolutionMs() + idleSleepMs;

        passes.fetch_add (1);
        for (int pass = 0; pass < passesPerWake; ++pass)
        {
            next = std::min (sendAllDue(), time.highResolutionMs() + idleSleepMs);
            if (next > time.highResolutionMs() + rideAlongMs)
                break;
        }
        passes.fetch_add (1);

        DeadlineWait::sleepUntil (word, seen, next);
    }
}
