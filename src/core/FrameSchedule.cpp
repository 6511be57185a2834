/*
 * Implements a sequence-numbered schedule. `publish` makes the sequence odd, stores every field,
 * bumps the generation unless the placement is continuous, and makes the sequence even again.
 * `read` accepts a copy only if the sequence was even before and unchanged after.
 * `Cursor::refresh` builds on `read`: it keeps its next label across continuous placements and
 * starts at the first label otherwise.
 */
#include "FrameSchedule.h"

int FrameSchedule::Placement::counterAt (std::int64_t index) const noexcept
{
    // Returns the placed counter as it is, without the round trip through real frames.
    if (index == 0)
        return firstCounter;

    // Going through real frames steps over dropped labels. A sum of zero or less comes back
    // through `counterOfRealFrame` without drop-frame mapping.
    return counterOfRealFrame (realFrameOf (firstCounter, dropFrame) + index, dropFrame);
}

std::int64_t FrameSchedule::Placement::indexOf (int counter) const noexcept
{
    // Counted in real frames, so with drop frame labels 1799 and 1802 are only one index apart.
    return realFrameOf (counter, dropFrame) - realFrameOf (firstCounter, dropFrame);
}

void FrameSchedule::publish (int firstCounter, double firstBeginsAtMs, double periodMs, bool dropFrame, bool continuous) noexcept
{
    sequence.fetch_add (1); // odd: a placement is being written
    placedCounter.store (firstCounter);
    placedBeginsAtMs.store (firstBeginsAtMs);
    placedPeriodMs.store (periodMs);
    placedDropFrame.store (dropFrame);
    placedContinuous.store (continuous);
    // Only a non-continuous placement starts a new generation, which makes every cursor restart at
    // `firstCounter`.
    if (! continuous)
        placedGeneration.fetch_add (1);
    sequence.fetch_add (1);
}

FrameSchedule::Placement FrameSchedule::loadFields (std::uint32_t atSequence) const noexcept
{
    Placement p;
    p.sequence = atSequence;
    p.firstCounter = placedCounter.load();
    p.firstBeginsAtMs = placedBeginsAtMs.load();
    p.periodMs = placedPeriodMs.load();
    p.dropFrame = placedDropFrame.load();
    p.continuous = placedContinuous.load();
    p.generation = placedGeneration.load();
    return p;
}

bool FrameSchedule::read (Placement& out) const noexcept
{
    const auto before = sequence.load();
    if ((before & 1u) != 0)
        return false;

    out = loadFields (before);
    // A write that overlapped the copy has changed the sequence, so the copy is refused.
    return sequence.load() == before;
}

FrameSchedule::Placement FrameSchedule::lastPlaced() const noexcept
{
    return loadFields (sequence.load());
}

FrameSchedule::Cursor::Refresh FrameSchedule::Cursor::refresh (const FrameSchedule& schedule) noexcept
{
    Placement p;
    // A failed read leaves the cursor on its old placement, and a later call can try again.
    if (! schedule.read (p) || p.sequence == seenSequence)
        return Refresh::unchanged;

    seenSequence = p.sequence;
    // Both must hold. A placement the reader skipped between two follows still bumped the
    // generation, so it forces a restart here.
    if (p.continuous && p.generation == seenGeneration)
    {
        // The next label stays; only where it falls on the new grid changes.
        const auto next = counter();
        current = p;
        // This becomes negative when the kept label comes before the new placement's first
        // counter.
        index = current.indexOf (next);
        return Refresh::moved;
    }

    current = p;
    seenGeneration = p.generation;
    index = 0;
    return Refresh::placed;
}
