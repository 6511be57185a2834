#pragma once

#include <atomic>
#include <cstdint>

#include "core/Timecode.h"

// When an output's frames begin: label `firstCounter` at `firstBeginsAtMs`,
// the next real frame one period later, and so on. One writer places it;
// every reader (the sender thread, the audio callback of an LTC encoder)
// walks its own labels along it with a `Cursor`, so that all of an output's
// codecs run on one grid even where they run on different threads and clocks.
//
// A placement is published as one generation of fields under a sequence
// number, odd while it is written, so a reader never mixes an old counter
// with a new instant. A continuous placement (a follow) moves only the grid:
// readers keep the label they send next and take only when it begins.
class FrameSchedule
{
public:
    struct Placement
    {
        std::uint32_t sequence = 0;
        int firstCounter = 0;
        double firstBeginsAtMs = 0.0;
        double periodMs = 40.0;
        bool dropFrame = false;
        bool continuous = false;
        // Counts the placements that move which label comes next.
        std::uint32_t generation = 0;

        double beginsAtMs (std::int64_t index) const noexcept { return firstBeginsAtMs + (double) index * periodMs; }
        int counterAt (std::int64_t index) const noexcept;
        // The index of label `counter` on this placement.
        std::int64_t indexOf (int counter) const noexcept;
    };

    // A cue system fires on exact labels, so a reader that fell behind its
    // schedule still sends the labels it missed, in order, up to this many;
    // beyond it the labels would describe a moment long gone, and the reader
    // resumes at the frame due now.
    static constexpr int maximumCatchUpFrames = 5;

    // The one writer only.
    void publish (int firstCounter, double firstBeginsAtMs, double periodMs, bool dropFrame, bool continuous) noexcept;

    // Any thread: false while a placement is being written.
    bool read (Placement& out) const noexcept;

    // The writer's own view of the last placement (it never races itself).
    Placement lastPlaced() const noexcept;

    // The word that changes with every placement, for a reader to sleep on.
    const std::atomic<std::uint32_t>& sequenceWord() const noexcept { return sequence; }
    std::atomic<std::uint32_t>& sequenceWord() noexcept { return sequence; }

    // One reader's walk along the schedule: the label it sends next.
    class Cursor
    {
    public:
        enum class Refresh
        {
            unchanged, // nothing new, or a placement is being written
            moved,     // a follow: the next label stays, its instant moved
            placed     // a new generation: the next label is the placement's first
        };

        // Takes the latest placement of `schedule`.
        Refresh refresh (const FrameSchedule& schedule) noexcept;

        const Placement& placement() const noexcept { return current; }
        std::uint32_t sequence() const noexcept { return current.sequence; }
        bool hasPlacement() const noexcept { return seenSequence != ~0u; }

        int counter() const noexcept { return current.counterAt (index); }
        double beginsAtMs() const noexcept { return current.beginsAtMs (index); }
        double periodMs() const noexcept { return current.periodMs; }
        bool dropFrame() const noexcept { return current.dropFrame; }
        // Frames since the placement's first; negative before it.
        std::int64_t frameIndex() const noexcept { return index; }

        void advance (std::int64_t frames = 1) noexcept { index += frames; }

    private:
        Placement current;
        std::uint32_t seenSequence = ~0u;
        std::uint32_t seenGeneration = ~0u;
        std::int64_t index = 0;
    };

private:
    Placement loadFields (std::uint32_t atSequence) const noexcept;

    // Written by the one writer under `sequence`; read by anyone.
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<int> placedCounter { 0 };
    std::atomic<double> placedBeginsAtMs { 0.0 };
    std::atomic<double> placedPeriodMs { 1000.0 / 24.0 };
    std::atomic<bool> placedDropFrame { false };
    std::atomic<bool> placedContinuous { false };
    std::atomic<std::uint32_t> placedGeneration { 0 };
};
