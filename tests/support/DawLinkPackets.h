/*
 * Builds raw DAW-link datagrams with the same DawLinkDatagram helpers the code under test reads,
 * so readers can be fed packets without a plug-in.
 */
#pragma once

#include <string_view>
#include <vector>

#include "core/DawLinkDatagram.h"

// DAW-link datagrams as a plug-in instance sends them, for feeding readers.
namespace DawLinkPackets
{
inline std::vector<std::uint8_t> timecode (int instanceId, Timecode label, int fps, int dropFlag = 0)
{
    DawLinkDatagram::TimecodeBuffer b;
    // The id is split into two 7-bit parts, e.g. 300 becomes 2 and 44.
    DawLinkDatagram::initialiseTimecode (b, instanceId / 128, instanceId % 128);
    b[DawLinkDatagram::framesOffset] = label.frames;
    b[DawLinkDatagram::secondsOffset] = label.seconds;
    b[DawLinkDatagram::minutesOffset] = label.minutes;
    b[DawLinkDatagram::hoursOffset] = label.hours;
    b[DawLinkDatagram::fpsOffset] = (std::uint8_t) fps;
    b[DawLinkDatagram::dropFrameOffset] = (std::uint8_t) dropFlag;
    return { b.begin(), b.end() };
}

// Unlike timecode, the label fields come from frame count n at the given rate through
// writeFrameCount.
inline std::vector<std::uint8_t> timecodeOfCount (int instanceId, int n, FrameRate rate)
{
    DawLinkDatagram::TimecodeBuffer b;
    DawLinkDatagram::initialiseTimecode (b, instanceId / 128, instanceId % 128);
    DawLinkDatagram::writeFrameCount (b, n, rate);
    return { b.begin(), b.end() };
}

inline std::vector<std::uint8_t> identification (int instanceId, std::string_view name)
{
    DawLinkDatagram::IdentificationBuffer b;
    DawLinkDatagram::initialiseIdentification (b, instanceId / 128, instanceId % 128);
    DawLinkDatagram::writeName (b, name);
    return { b.begin(), b.end() };
}

// The name as a reader lists it: padded to the 40 bytes of the datagram.
inline juce::String listed (const juce::String& name)
{
    // E.g. a 14-character name gets 26 spaces.
    return name + juce::String::repeatedString (" ", 40 - name.length());
}
} // namespace DawLinkPackets
