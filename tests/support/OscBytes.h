#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hand-built OSC datagrams, including forms no well-behaved peer sends.
struct OscBytes
{
    std::vector<std::uint8_t> bytes;

    OscBytes& raw (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }

    // Null-terminated and zero-padded to four bytes, as OSC strings are.
    OscBytes& text (const std::string& s)
    {
        raw (s);
        bytes.push_back (0);
        while (bytes.size() % 4 != 0)
            bytes.push_back (0);
        return *this;
    }

    OscBytes& int32 (std::int32_t v)
    {
        const auto u = (std::uint32_t) v;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((std::uint8_t) (u >> shift));
        return *this;
    }

    OscBytes& append (const OscBytes& other)
    {
        bytes.insert (bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }

    // A five-argument "set time" message.
    static OscBytes setTime (const std::string& name, int h, int m, int s, int ms)
    {
        OscBytes b;
        b.text ("/MirevoApp").text (",siiii").text (name).int32 (h).int32 (m).int32 (s).int32 (ms);
        return b;
    }

    // `depth` bundles inside each other around one set-time message.
    static OscBytes nestedBundles (int depth, const OscBytes& inner)
    {
        auto content = inner;
        for (int i = 0; i < depth; ++i)
        {
            OscBytes b;
            b.text ("#bundle").int32 (0).int32 (1).int32 ((std::int32_t) content.bytes.size()).append (content);
            content = b;
        }
        return content;
    }
};
