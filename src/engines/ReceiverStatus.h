#pragma once

// What a receiver shows of its lock, in the order of its status colours.
namespace ReceiverStatus
{
constexpr int stopped = 0;
constexpr int running = 1;
constexpr int preRoll = 2;
constexpr int interrupted = 3;

// Rates a receiver shows and runs its position with. The first LTC frame
// after silence measures a smaller number, which is not a rate.
constexpr int slowestShownRate = 24;
constexpr int fastestShownRate = 30;

constexpr bool isShownRate (int fps) noexcept
{
    return fps >= slowestShownRate && fps <= fastestShownRate;
}
} // namespace ReceiverStatus
