/*
 * Checks an OSC datagram with a Reader that moves one position forward and returns nullopt on any
 * shortfall or nonzero padding, and builds a juce::OSCMessage only from parts that passed.
 * parseMessage reads the address and checks it with isAddressPattern, reads the type tag string,
 * then reads one argument per tag in order. Any failed read, unknown tag or leftover byte rejects
 * the whole datagram.
 */
#include "OscDatagram.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
class Reader
{
public:
    Reader (const std::uint8_t* d, size_t n) noexcept
        : data (d)
        , size (n)
    {
    }

    bool atEnd() const noexcept { return position == size; }

    std::optional<std::int32_t> readInt32() noexcept
    {
        // position never passes size, so the remainder cannot wrap, and comparing it avoids
        // computing position + 4.
        if (size - position < 4)
            return std::nullopt;
        const auto* p = data + position;
        position += 4;
        // Big-endian: bytes 00 00 01 2C give 300.
        return (std::int32_t) (((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3]);
    }

    // A null-terminated text padded with zeros to a multiple of four bytes;
    // returns its bytes without the terminator.
    std::optional<std::pair<const char*, size_t>> readPaddedText() noexcept
    {
        const auto* begin = data + position;
        // Only the rest of the datagram is searched, so text with no zero byte before the end is
        // refused rather than read past. At the end, the length searched is zero and the result is
        // null.
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (begin, 0, size - position));
        if (terminator == nullptr)
            return std::nullopt;

        const auto length = (size_t) (terminator - begin);
        // "/abc" is 4 bytes plus the terminator, 5, padded to 8, so three zero bytes must follow.
        if (! skipPadded (length + 1))
            return std::nullopt;
        return std::make_pair (reinterpret_cast<const char*> (begin), length);
    }

    std::optional<juce::MemoryBlock> readBlob() noexcept
    {
        const auto announced = readInt32();
        // A negative size, or one larger than what remains, is refused before any bytes are
        // copied.
        if (! announced.has_value() || *announced < 0 || (size_t) *announced > size - position)
            return std::nullopt;

        juce::MemoryBlock blob (data + position, (size_t) *announced);
        if (! skipPadded ((size_t) *announced))
            return std::nullopt;
        return blob;
    }

private:
    // Steps over `used` bytes and the zeros that pad them to a multiple of four.
    bool skipPadded (size_t used) noexcept
    {
        // Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8.
        const auto padded = (used + 3) & ~(size_t) 3;
        if (padded > size - position)
            return false;
        for (auto i = used; i < padded; ++i)
            if (data[position + i] != 0)
                return false;
        position += padded;
        return true;
    }

    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

bool isAddressPattern (const char* text, size_t length) noexcept
{
    if (length < 1 || length > OscDatagram::maximumAddressLength || text[0] != '/')
        return false;

    int wildcards = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // A byte of 0x80 or more is negative when char is signed and above 0x7e when it is
        // unsigned, so it is refused either way.
        if (text[i] < 0x21 || text[i] > 0x7e)
            return false;
        if (text[i] == '*' || text[i] == '{')
            ++wildcards;
    }
    return wildcards <= OscDatagram::maximumWildcards;
}
} // namespace

namespace OscDatagram
{
std::optional<juce::OSCMessage> parseMessage (const void* bytes, size_t size)
{
    // Every OSC field is padded to four bytes. The shortest message is "/" and "," at four bytes
    // each, which makes 8.
    if (bytes == nullptr || size < 8 || size > maximumSize || size % 4 != 0)
        return std::nullopt;

    Reader in (static_cast<const std::uint8_t*> (bytes), size);

    const auto address = in.readPaddedText();
    if (! address.has_value() || ! isAddressPattern (address->first, address->second))
        return std::nullopt;

    const auto types = in.readPaddedText();
    if (! types.has_value() || types->second < 1 || types->first[0] != ',')
        return std::nullopt;

    try
    {
        // Printable ASCII cannot trip the framework's pattern tokenizer; what it
        // still refuses (unbalanced brackets and the like) it throws.
        juce::OSCMessage message { juce::OSCAddressPattern (juce::String (address->first, address->second)) };

        // Index 0 is the comma. Each tag after it takes exactly one argument, in order.
        for (size_t i = 1; i < types->second; ++i)
        {
            switch (types->first[i])
            {
                case 'i':
                case 'r':
                case 'f':
                {
                    const auto value = in.readInt32();
                    if (! value.has_value())
                        return std::nullopt;
                    if (types->first[i] == 'i')
                        message.addInt32 (*value);
                    else if (types->first[i] == 'r')
                        message.addColour (juce::OSCColour::fromInt32 ((juce::uint32) *value));
                    else
                        message.addFloat32 (std::bit_cast<float> (*value));
                    break;
                }
                case 's':
                {
                    const auto text = in.readPaddedText();
                    // The cast to int cannot overflow, because size is at most maximumSize.
                    if (! text.has_value() || ! juce::CharPointer_UTF8::isValidString (text->first, (int) text->second))
                        return std::nullopt;
                    message.addString (juce::String::fromUTF8 (text->first, (int) text->second));
                    break;
                }
                case 'b':
                {
                    auto blob = in.readBlob();
                    if (! blob.has_value())
                        return std::nullopt;
                    message.addBlob (std::move (*blob));
                    break;
                }
                default:
                    return std::nullopt;
            }
        }

        // Bytes left after the last argument mean the type tags did not describe the whole
        // datagram.
        if (! in.atEnd())
            return std::nullopt;
        return message;
    }
    catch (const juce::OSCFormatError&)
    {
        return std::nullopt;
    }
}
} // namespace OscDatagram
