#include "DeadlineWait.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/TimeSource.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <chrono>
#include <thread>
#endif

namespace DeadlineWait
{
namespace
{
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free,
               "the word must be a plain 32-bit value for the kernel to watch it");

// Never sleep longer than this in one go, so that a lost wake-up costs at most this.
constexpr double longestSleepMs = 250.0;
} // namespace

#if defined(__linux__)
void sleepUntil (const std::atomic<std::uint32_t>& word, std::uint32_t expected, double deadlineMs) noexcept
{
    // The deadline is on the program's clock (a test may set it); the kernel
    // sleeps on CLOCK_MONOTONIC, so only the distance is carried across.
    const auto remaining = std::min (deadlineMs - TimeSource::highResolutionMs(), longestSleepMs);
    if (remaining <= 0.0 || word.load() != expected)
        return;

    timespec at {};
    clock_gettime (CLOCK_MONOTONIC, &at);
    const auto ns = (long long) at.tv_nsec + (long long) std::llround (remaining * 1.0e6);
    at.tv_sec += (time_t) (ns / 1'000'000'000);
    at.tv_nsec = (long) (ns % 1'000'000'000);

    // An absolute timeout on the monotonic clock: a late wake-up of one sleep
    // never shortens or lengthens the next.
    syscall (SYS_futex, reinterpret_cast<const std::uint32_t*> (&word), FUTEX_WAIT_BITSET_PRIVATE, expected, &at, nullptr,
             FUTEX_BITSET_MATCH_ANY);
}

void wakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&word), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
}
#else
void sleepUntil (const std::atomic<std::uint32_t>& word, std::uint32_t expected, double deadlineMs) noexcept
{
    // Without a kernel word to wait on, sleep in short slices and look at the word between them.
    constexpr double sliceMs = 0.5;
    for (;;)
    {
        const auto remaining = deadlineMs - TimeSource::highResolutionMs();
        if (remaining <= 0.0 || word.load() != expected)
            return;
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (std::min (remaining, sliceMs)));
    }
}

void wakeAll (std::atomic<std::uint32_t>&) noexcept {}
#endif
} // namespace DeadlineWait
