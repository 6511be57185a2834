#pragma once

#include <atomic>
#include <cstdint>

// Sleeping to an absolute instant with sub-millisecond precision, and waking
// such a sleeper early from another thread without a lock: the sleeper names a
// word and the value it last saw; changing the word and calling `wakeAll`
// ends the sleep at once. Neither side allocates or takes a lock.
namespace DeadlineWait
{
// Returns at `deadlineMs` on the high-resolution clock, when `word` no longer
// holds `expected`, or on a signal, whichever comes first; at once if the
// deadline has passed or the word already differs.
void sleepUntil (const std::atomic<std::uint32_t>& word, std::uint32_t expected, double deadlineMs) noexcept;

void wakeAll (std::atomic<std::uint32_t>& word) noexcept;
} // namespace DeadlineWait
