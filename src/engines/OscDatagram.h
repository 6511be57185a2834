#pragma once

#include <optional>

#include <juce_osc/juce_osc.h>

// Reads one OSC datagram strictly, before anything of the framework's OSC
// code sees it. The framework's own parser trusts sizes and text it reads
// (a non-UTF-8 address pattern or a huge blob size corrupts memory), so a
// datagram becomes a message only when every part of it is well formed:
// 4-byte sizes and zero padding, an address pattern of printable ASCII, a
// type tag string of the types the framework knows (i f s b r), UTF-8
// strings, blobs that fit, and nothing left over.
namespace OscDatagram
{
// Far above any control message (a name and a few numbers take under 100 bytes).
constexpr size_t maximumSize = 4096;

// The framework matches patterns by backtracking: every '*' or '{' multiplies
// the work, so a pattern of many of them could hold the OSC thread for ages.
constexpr size_t maximumAddressLength = 128;
constexpr int maximumWildcards = 4;

// Bundles are refused as a whole: the board never acted on their messages.
std::optional<juce::OSCMessage> parseMessage (const void* data, size_t size);
} // namespace OscDatagram
