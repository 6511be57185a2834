#pragma once

#include <atomic>
#include <cstdint>

// Jumps a real-time thread (a sender thread, an audio callback) makes in an
// output's labels, for the message thread to log: how many since it last
// looked, and the two labels of the last one. The writer never waits; a
// jump noted while the reader takes them may lend its labels to the count
// taken before it, which only a log line can show.
class LabelJumps
{
public:
    struct Taken
    {
        int count = 0;
        int from = 0;
        int to = 0;
    };

    // The real-time thread.
    void note (int from, int to) noexcept
    {
        last.store ((std::int64_t) ((std::uint64_t) (std::uint32_t) from << 32 | (std::uint32_t) to));
        count.fetch_add (1);
    }

    // Any thread: the jumps since the last call.
    Taken take() noexcept
    {
        Taken taken;
        taken.count = count.exchange (0);
        const auto labels = (std::uint64_t) last.load();
        taken.from = (int) (std::uint32_t) (labels >> 32);
        taken.to = (int) (std::uint32_t) labels;
        return taken;
    }

private:
    std::atomic<int> count { 0 };
    std::atomic<std::int64_t> last { 0 };
};
