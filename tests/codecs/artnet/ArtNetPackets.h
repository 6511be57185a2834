#pragma once

#include <cstdint>
#include <vector>

// ArtTimeCode datagrams written out byte by byte, independently of the codecs.
namespace ArtNetPackets
{
using Bytes = std::vector<std::uint8_t>;

inline Bytes timecode (int hours, int minutes, int seconds, int frames, int type)
{
    return { 'A', 'r', 't', '-', 'N', 'e', 't', 0x00, // ID
             0x00, 0x97,                              // OpTimeCode, little-endian
             0x00, 0x0E,                              // protocol version 14
             0x00, 0x00,                              // filler, stream id
             (std::uint8_t) frames, (std::uint8_t) seconds, (std::uint8_t) minutes, (std::uint8_t) hours,
             (std::uint8_t) type };
}

inline Bytes with (Bytes packet, size_t offset, std::uint8_t value)
{
    packet.at (offset) = value;
    return packet;
}

inline Bytes resized (Bytes packet, size_t size)
{
    packet.resize (size, 0xEE);
    return packet;
}
} // namespace ArtNetPackets
