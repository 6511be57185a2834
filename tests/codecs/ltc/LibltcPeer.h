#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/Timecode.h"

// libltc as an independent peer: it renders LTC for the decoder and decodes
// what the encoder renders.
namespace LibltcPeer
{
struct Frame
{
    Timecode label;
    bool dropFrame = false;
    long long offStart = 0; // libltc's estimate of the sample where the frame began
};

struct Signal
{
    std::vector<float> audio;
    std::vector<Timecode> labels; // one per frame, in order
};

// Decodes float audio (clamped to +-1 first, as libltc requires).
std::vector<Frame> decode (const std::vector<float>& audio, double sampleRate, FrameRate rate);

// `frames` consecutive frames from `first`, drop-frame labels skipped at
// 29.97. With hard edges libltc renders a square wave; otherwise its default
// 40 us rise time. Its level is -3 dBFS around zero.
Signal encode (double sampleRate, FrameRate rate, Timecode first, int frames, bool hardEdges);

// The 80 bits libltc puts in the frame for `label`, bit n in byte n / 8 at bit n % 8.
std::array<std::uint8_t, 10> frameBits (Timecode label, FrameRate rate);
} // namespace LibltcPeer
