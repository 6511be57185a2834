#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Timecode.h"

// The DAW link's wire format, shared by the plug-in that sends and the
// application that receives: plain UDP datagrams to 127.0.0.1:5300, told
// apart by an 8-byte tag. Every field is one byte, so there is no byte order.
// Peers of other versions rely on these exact bytes.
//
// Building a datagram writes into a caller-owned buffer and allocates
// nothing, so the plug-in's audio thread may do it.
namespace DawLinkDatagram
{
constexpr int port = 5300;
constexpr int identificationSize = 51;
constexpr int timecodeSize = 17;
// The DAW-link socket stops reading for a tick at a shorter datagram.
constexpr int minimumSize = 15;
constexpr int nameSize = 40;
constexpr int largestInstanceId = 16383;
constexpr std::uint8_t checkByte = 0x0C;

constexpr std::string_view identificationTag { "orvix_id" };
constexpr std::string_view timecodeTag { "orvix_tc" };

constexpr int idHighOffset = 8;
constexpr int idLowOffset = 9;
constexpr int nameOffset = 10;
constexpr int identificationCheckOffset = 50;
constexpr int framesOffset = 10;
constexpr int secondsOffset = 11;
constexpr int minutesOffset = 12;
constexpr int hoursOffset = 13;
constexpr int timecodeCheckOffset = 14;
constexpr int fpsOffset = 15;
constexpr int dropFrameOffset = 16;

using IdentificationBuffer = std::array<std::uint8_t, identificationSize>;
using TimecodeBuffer = std::array<std::uint8_t, timecodeSize>;

// The identifier travels as two 7-bit halves.
constexpr int instanceIdOf (int idHigh, int idLow) noexcept
{
    return idHigh * 128 + idLow;
}

// Tag, identifier, 40 spaces, check byte.
void initialiseIdentification (IdentificationBuffer& buffer, int idHigh, int idLow) noexcept;

// The name's bytes from offset 10, cut at 40 bytes so that the check byte
// survives, padded with spaces.
void writeName (IdentificationBuffer& buffer, std::string_view name) noexcept;

// Tag, identifier and check byte; the label, rate and flag stay zero.
void initialiseTimecode (TimecodeBuffer& buffer, int idHigh, int idLow) noexcept;

// Bytes 10-16 for a label count n >= 0 at the nominal rate (24, 25 or 30;
// 30 also for 29.97, whose counts are drop-frame label counts).
void writeFrameCount (TimecodeBuffer& buffer, int n, FrameRate rate) noexcept;

struct TimecodeMessage
{
    int instanceId = 0;
    Timecode label;
    // A rate outside 24-30 reads as 30; only a flag byte of exactly 1 with
    // rate 30 means drop-frame.
    FrameRate rate;
};

struct Identification
{
    int instanceId = 0;
    // Bytes 10-49, one character per byte, zero bytes skipped, padding kept.
    std::string name;
};

// A datagram is judged only on the bytes that arrived: a timecode datagram
// needs all 17, an identification datagram all 51.
std::optional<TimecodeMessage> readTimecode (const std::uint8_t* data, int size) noexcept;
std::optional<Identification> readIdentification (const std::uint8_t* data, int size);
} // namespace DawLinkDatagram
