#pragma once

#include <array>

#include <juce_core/juce_core.h>

// Hands small, trivially copyable items from one real-time thread to the
// message thread. Posting never locks and never allocates, so an audio
// callback may post; when the message thread falls behind and the box is
// full, the new item is dropped rather than waited for.
template <typename Item, int capacity>
class RealtimeMailbox
{
public:
    // Producer thread only. False when the box was full and the item was dropped.
    bool post (const Item& item) noexcept
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 == 0)
            return false;

        items[(size_t) scope.startIndex1] = item;
        return true;
    }

    // Consumer thread only. Hands every item posted so far to `handler`, oldest first.
    template <typename Handler>
    void collect (Handler&& handler)
    {
        while (fifo.getNumReady() > 0)
        {
            Item item;

            {
                const auto scope = fifo.read (1);
                item = items[(size_t) scope.startIndex1];
            }

            handler (item);
        }
    }

private:
    // AbstractFifo keeps one slot free to tell full from empty.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<Item, capacity + 1> items {};
};
