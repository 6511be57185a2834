#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "core/TimeSource.h"

// One timing thread for every running output of a workspace. It sleeps to
// the earliest frame any of its outputs has due and sends every frame due by
// then in one wake: outputs on the same grid (all following one input, or
// started together) cost one wake between them instead of one each.
//
// The message thread adds and removes outputs; the thread itself never
// waits on a lock or allocates. The outputs sit in a fixed table of atomic
// slots, and a removal waits for the pass that may still use the output,
// so an output can be destroyed once `remove` returns.
class SenderThread : private juce::Thread
{
public:
    class Output
    {
    public:
        virtual ~Output() = default;
        // Sender thread: sends every frame due at `nowMs` and tells when the
        // next one is due. Never waits and never allocates.
        virtual double sendDueFrames (double nowMs) noexcept = 0;
    };

    // More outputs than any one machine runs; past it an output has to bring
    // a thread of its own.
    static constexpr int capacity = 256;

    // A frame due this soon after the wake goes out in it: a wake of its own
    // would come later than that anyway (waking alone costs tens of
    // microseconds), and the kernel may end a sleep a hair before its
    // deadline.
    static constexpr double rideAlongMs = 0.1;

    explicit SenderThread (TimeSource::Clock& time);
    ~SenderThread() override;

    // Message thread. False when the table is full. The thread starts with
    // the first output added and runs until this object goes.
    bool add (Output& output);
    // Message thread: returns once the thread no longer touches `output`.
    void remove (Output& output);
    bool serves (const Output& output) const noexcept;
    bool isAlive() const { return isThreadRunning(); }

    // Any thread: look at the outputs' schedules again now, not at the end of
    // the sleep (a placement came earlier than the frame the thread waits for).
    void wake() noexcept;
    std::atomic<std::uint32_t>& wakeWord() noexcept { return word; }

private:
    void run() override;
    double sendAllDue() noexcept;

    TimeSource::Clock& time;
    // Message thread writes, sender thread reads.
    std::array<std::atomic<Output*>, capacity> slots {};
    std::atomic<int> slotsInUse { 0 }; // one past the highest slot ever filled
    // Changed to end a sleep early; the sleeper names the value it last saw.
    std::atomic<std::uint32_t> word { 0 };
    // Odd while the thread walks the slots; a removal waits for it to move on.
    std::atomic<std::uint64_t> passes { 0 };
};
