/*
 * Turns the plug-in's settings into the framework's binary XML and back. writeTo puts each field
 * on one "state" element as an attribute and lets the framework add the binary header. read does
 * not hand the block back to the framework. It checks the magic number itself, bounds the text by
 * the stored length, the block size and the first zero byte, and parses it with XmlFileReader.
 * Only then does it copy the attributes into a fresh PluginState.
 */
#include "PluginState.h"

#include <cstring>

#include "core/XmlFileReader.h"

namespace
{
// The framework's marker for binary XML ("VC2!" little-endian).
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
} // namespace

void PluginState::writeTo (juce::MemoryBlock& destination) const
{
    juce::XmlElement xml ("state");
    xml.setAttribute ("offsetenabled", offsetenabled);
    xml.setAttribute ("offsetval", offsetval);
    xml.setAttribute ("name", name);
    xml.setAttribute ("offsetmsf", offsetmsf);
    // Written as 1 or 0, which getBoolAttribute reads back as true or false.
    xml.setAttribute ("fps2997", fps2997 ? 1 : 0);
    xml.setAttribute ("clockMode", clockMode);
    xml.setAttribute ("fpsVal", fpsVal);
    xml.setAttribute ("fps", fps);
    juce::AudioProcessor::copyXmlToBinary (xml, destination);
}

std::optional<PluginState> PluginState::read (const void* data, int sizeInBytes)
{
    // The header takes 8 bytes (magic and length), so a block of 8 bytes or fewer holds no text at
    // all.
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return std::nullopt;

    // The text as the framework takes it: as long as the stored length says,
    // within the data, up to its terminating zero.
    const auto storedLength = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    // Example: a 20-byte block whose stored length says 100 gives min(12, 100) = 12 bytes; a zero
    // byte 5 bytes into the text then cuts it to 5.
    auto length = (size_t) juce::jmin ((juce::int64) sizeInBytes - 8, storedLength);
    if (const auto* zero = static_cast<const char*> (std::memchr (bytes + 8, 0, length)))
        length = (size_t) (zero - (bytes + 8));
    if (length == 0)
        return std::nullopt;

    const auto parsed = XmlFileReader::parse (bytes + 8, length);
    // The tag is matched without regard to case, so "State" is accepted too.
    if (parsed.xml == nullptr || ! parsed.xml->getTagName().equalsIgnoreCase ("state"))
        return std::nullopt;

    const auto& xml = *parsed.xml;
    PluginState state;
    state.offsetenabled = xml.getBoolAttribute ("offsetenabled", false);
    state.offsetval = xml.getIntAttribute ("offsetval", 0);
    state.name = xml.getStringAttribute ("name");
    state.offsetmsf = xml.getIntAttribute ("offsetmsf", 0);
    state.fps2997 = xml.getBoolAttribute ("fps2997", false);
    state.clockMode = xml.getIntAttribute ("clockMode", 0);
    state.fpsVal = xml.getIntAttribute ("fpsVal", 0);
    state.fps = xml.getIntAttribute ("fps", 0);
    return state;
}
