/*
 * Builds and parses the DAW link's two datagram kinds in fixed-size byte arrays. Each builder
 * first fills the whole buffer (spaces for identification, zeros for timecode), then writes the
 * tag, the two 7-bit identifier halves and the check byte; writeName and writeFrameCount later
 * overwrite only their own fields. Readers accept a datagram only when it is long enough, carries
 * the expected tag and has the check byte in place, and then normalise the rate and the drop flag.
 */
#include "core/DawLinkDatagram.h"

#include <algorithm>
#include <cstring>

namespace DawLinkDatagram
{
namespace
{
constexpr std::uint8_t space = 0x20;
constexpr int lowestReadRate = 24;
constexpr int highestReadRate = 30;
constexpr int fallbackReadRate = 30;

template <std::size_t size>
void writeHeader (std::array<std::uint8_t, size>& buffer, std::string_view tag, int idHigh, int idLow) noexcept
{
    std::memcpy (buffer.data(), tag.data(), tag.size());
    // Masking keeps each half within 0-127, so instanceIdOf can rebuild identifiers up to 16383:
    // halves 2 and 44 read back as 2 * 128 + 44 = 300.
    buffer[idHighOffset] = static_cast<std::uint8_t> (idHigh & 0x7f);
    buffer[idLowOffset] = static_cast<std::uint8_t> (idLow & 0x7f);
}

bool hasTag (const std::uint8_t* data, std::string_view tag) noexcept
{
    return std::memcmp (data, tag.data(), tag.size()) == 0;
}
} // namespace

void initialiseIdentification (IdentificationBuffer& buffer, int idHigh, int idLow) noexcept
{
    buffer.fill (space);
    writeHeader (buffer, identificationTag, idHigh, idLow);
    buffer[identificationCheckOffset] = checkByte;
}

void writeName (IdentificationBuffer& buffer, std::string_view name) noexcept
{
    const auto length = std::min<std::size_t> (name.size(), nameSize);
    std::memcpy (buffer.data() + nameOffset, name.data(), length);
    // A shorter name is padded with spaces to the full 40 bytes, so a longer name written earlier
    // leaves no tail behind.
    std::fill (buffer.begin() + nameOffset + (std::ptrdiff_t) length, buffer.begin() + nameOffset + nameSize, space);
}

void initialiseTimecode (TimecodeBuffer& buffer, int idHigh, int idLow) noexcept
{
    buffer.fill (0);
    writeHeader (buffer, timecodeTag, idHigh, idLow);
    buffer[timecodeCheckOffset] = checkByte;
}

void writeFrameCount (TimecodeBuffer& buffer, int n, FrameRate rate) noexcept
{
    const auto label = splitFrameCount (n, rate.fps);
    buffer[framesOffset] = label.frames;
    buffer[secondsOffset] = label.seconds;
    buffer[minutesOffset] = label.minutes;
    buffer[hoursOffset] = label.hours;
    buffer[timecodeCheckOffset] = checkByte;
    // The rate byte carries the nominal rate, so 29.97 goes out as 30 with the drop flag set to 1.
    buffer[fpsOffset] = static_cast<std::uint8_t> (rate.fps);
    buffer[dropFrameOffset] = rate.dropFrame ? 1 : 0;
}

std::optional<TimecodeMessage> readTimecode (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < timecodeSize)
        return std::nullopt;

    if (! hasTag (data, timecodeTag) || data[timecodeCheckOffset] != checkByte)
        return std::nullopt;

    TimecodeMessage message;
    message.instanceId = instanceIdOf (data[idHighOffset], data[idLowOffset]);
    message.label = { data[hoursOffset], data[minutesOffset], data[secondsOffset], data[framesOffset] };

    const int fps = data[fpsOffset];
    // An out-of-range rate such as 0 or 60 reads as 30 instead of rejecting the datagram.
    message.rate.fps = fps < lowestReadRate || fps > highestReadRate ? fallbackReadRate : fps;
    // The flag only describes 29.97; with any other rate a drop-frame
    // reading would put the position at a rate the label was never counted in.
    message.rate.dropFrame = data[dropFrameOffset] == 1 && message.rate.fps == 30;
    return message;
}

std::optional<Identification> readIdentification (const std::uint8_t* data, int size)
{
    if (data == nullptr || size < identificationSize)
        return std::nullopt;

    if (! hasTag (data, identificationTag) || data[identificationCheckOffset] != checkByte)
        return std::nullopt;

    Identification id;
    id.instanceId = instanceIdOf (data[idHighOffset], data[idLowOffset]);
    // Zero bytes are dropped but spaces are kept, so a name written by writeName comes back with
    // its trailing padding.
    for (int i = nameOffset; i < nameOffset + nameSize; ++i)
        if (data[i] != 0)
            id.name.push_back (static_cast<char> (data[i]));
    return id;
}
} // namespace DawLinkDatagram
