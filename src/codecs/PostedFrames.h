#pragma once

#include <array>
#include <type_traits>

#include <juce_core/juce_core.h>

// Frames that a device thread or the sender thread hands over to the message
// thread for the event log. Posting neither allocates nor locks: the slots
// exist from construction, and a full queue drops the new frame instead of
// waiting, so a module that stops draining (another input mode, a busy log)
// costs a bounded amount of memory. One producing thread at a time; the
// message thread is the only consumer.
template <typename Frame, int capacity>
class PostedFrames
{
    static_assert (std::is_trivially_copyable_v<Frame>, "a slot is overwritten on the producing thread and must not own memory");

public:
    // Producing thread. False when the queue was full and the frame was dropped.
    bool post (const Frame& frame) noexcept
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 == 0)
            return false;

        slots[(size_t) scope.startIndex1] = frame;
        return true;
    }

    // Message thread: calls fn with every frame posted so far, oldest first.
    template <typename Fn>
    void takeAll (Fn&& fn)
    {
        for (auto remaining = fifo.getNumReady(); remaining > 0; --remaining)
        {
            const auto scope = fifo.read (1);
            fn (slots[(size_t) scope.startIndex1]);
        }
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // The fifo keeps one slot free to tell full from empty.
    static constexpr int maxFrames = capacity - 1;

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Frame, (size_t) capacity> slots {};
};
