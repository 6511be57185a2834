/*
 * Checks the DawLinkDatagram writers and readers against exact byte layouts: a 17-byte timecode
 * datagram and a 51-byte identification datagram. Each starts with an eight-byte tag and two id
 * bytes and carries a check byte. The helpers build buffers through the same initialise-then-write
 * calls a sender makes. The tests compare whole buffers, read them back, and corrupt or shorten
 * them to show which ones the readers refuse.
 */
#include "core/DawLinkDatagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
namespace D = DawLinkDatagram;

Bytes bytesOf (std::string_view text)
{
    return { text.begin(), text.end() };
}

Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

// Fills with 0xee first, so any byte that the init and write calls leave untouched shows up as a
// mismatch against the expected wire bytes.
D::TimecodeBuffer timecodeFor (int idHigh, int idLow, int n, FrameRate rate)
{
    D::TimecodeBuffer b;
    b.fill (0xee);
    D::initialiseTimecode (b, idHigh, idLow);
    D::writeFrameCount (b, n, rate);
    return b;
}

D::IdentificationBuffer identificationFor (int idHigh, int idLow, std::string_view name)
{
    D::IdentificationBuffer b;
    b.fill (0xee);
    D::initialiseIdentification (b, idHigh, idLow);
    D::writeName (b, name);
    return b;
}
} // namespace

TEST (DawLinkDatagram, TimecodeBytesAreExactlyTheWireFormat)
{
    struct Case
    {
        const char* what;
        int n;
        FrameRate rate;
        Bytes tail; // bytes 10-16
    };

    // Each tail holds bytes 10-16, after the tag and the two id bytes. The last case, 25 * 86400 +
    // 1 frames, is one frame past a whole day at 25 fps, and it must come out with the label of
    // frame 1 of hour zero.
    const Case cases[] = {
        { "01:02:03 frame 4 at 25", 25 * 3723 + 4, fps25, { 0x04, 0x03, 0x02, 0x01, 0x0C, 0x19, 0x00 } },
        { "29.97 label 00:01:00;02", 1802, fps2997, { 0x02, 0x00, 0x01, 0x00, 0x0C, 0x1E, 0x01 } },
        { "24 fps zero", 0, fps24, { 0x00, 0x00, 0x00, 0x00, 0x0C, 0x18, 0x00 } },
        { "30 fps 23:59:59.29", 30 * 86400 - 1, fps30, { 29, 59, 59, 23, 0x0C, 0x1E, 0x00 } },
        { "hours wrap past a day", 25 * 86400 + 1, fps25, { 0x01, 0x00, 0x00, 0x00, 0x0C, 0x19, 0x00 } },
    };

    for (const auto& c : cases)
    {
        const auto b = timecodeFor (0x12, 0x7f, c.n, c.rate);
        const auto expected = concat ({ bytesOf ("orvix_tc"), { 0x12, 0x7f }, c.tail });
        EXPECT_EQ (Bytes (b.begin(), b.end()), expected) << c.what;

        const auto read = D::readTimecode (b.data(), (int) b.size());
        ASSERT_TRUE (read.has_value()) << c.what;
        // The two id bytes carry seven bits each, so 0x12 * 128 + 0x7f = 2431.
        EXPECT_EQ (read->instanceId, 0x12 * 128 + 0x7f) << c.what;
        EXPECT_EQ (read->rate, c.rate) << c.what;
        // readTimecode returns a label, not a frame count, so it is compared with splitFrameCount
        // of the count that was written.
        EXPECT_EQ (read->label, splitFrameCount (c.n, c.rate.fps)) << c.what;
    }
}

TEST (DawLinkDatagram, IdentificationBytesPadAndCutTheName)
{
    struct Case
    {
        const char* what;
        std::string name;
        std::string field; // bytes 10-49
    };

    const std::string fortyFive = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs";
    ASSERT_EQ (fortyFive.size(), 45u);

    // The 40-byte name field is padded with spaces when the name is short and cut when it is long;
    // the expected 51 bytes end in the 0x0C check byte.
    const Case cases[] = {
        { "ten characters", "Stage Left", "Stage Left" + std::string (30, ' ') },
        { "forty-five characters", fortyFive, fortyFive.substr (0, 40) },
        { "empty", "", std::string (40, ' ') },
        { "exactly forty", std::string (40, 'x'), std::string (40, 'x') },
    };

    for (const auto& c : cases)
    {
        // A longer name is written first, so the second writeName must also clear the old
        // characters past its own end.
        auto b = identificationFor (3, 4, "a much longer name written first, to be overwritten");
        D::writeName (b, c.name);
        const auto expected = concat ({ bytesOf ("orvix_id"), { 3, 4 }, bytesOf (c.field), { 0x0C } });
        EXPECT_EQ (Bytes (b.begin(), b.end()), expected) << c.what;

        const auto read = D::readIdentification (b.data(), (int) b.size());
        ASSERT_TRUE (read.has_value()) << c.what;
        EXPECT_EQ (read->instanceId, 3 * 128 + 4) << c.what;
        EXPECT_EQ (read->name, c.field) << c.what << ": the padding is part of the name";
    }
}

TEST (DawLinkDatagram, ReceiverReadsRateAndFlagByTheirRules)
{
    struct Case
    {
        const char* what;
        std::uint8_t fps, flag;
        FrameRate expected;
    };

    // An fps byte outside what the reader accepts (23, 31, 50 and 0 here) reads as 30, while 27 is
    // kept. A drop flag makes 29.97 only when it is 1 and the fps is 30.
    const Case cases[] = {
        { "fps 50 reads as 30", 50, 0, fps30 },
        { "fps 31 reads as 30", 31, 0, fps30 },
        { "fps 23 reads as 30", 23, 0, fps30 },
        { "fps 0 reads as 30", 0, 0, fps30 },
        { "drop flag 2 is non-drop", 30, 2, fps30 },
        { "drop flag 1 at 30 is 29.97", 30, 1, fps2997 },
        { "drop flag 1 at 25 is not drop-frame", 25, 1, fps25 },
        { "fps 27 stays 27", 27, 0, { 27, false } },
    };

    for (const auto& c : cases)
    {
        // Starts from a valid 25 fps datagram and overwrites only the two rate bytes, so any
        // change in the read comes from those bytes alone.
        auto b = timecodeFor (0, 1, 100, fps25);
        b[D::fpsOffset] = c.fps;
        b[D::dropFrameOffset] = c.flag;
        const auto read = D::readTimecode (b.data(), (int) b.size());
        ASSERT_TRUE (read.has_value()) << c.what;
        EXPECT_EQ (read->rate, c.expected) << c.what;
    }
}

TEST (DawLinkDatagram, DamagedOrShortDatagramsAreRefused)
{
    const auto tc = timecodeFor (1, 2, 250, fps25);
    const auto id = identificationFor (1, 2, "Stage Left");

    // Flipping bit 0x20 of any one of the eight tag bytes must make both readers refuse the
    // datagram, so the whole tag is checked and not just a prefix.
    for (int i = 0; i < 8; ++i)
    {
        auto bad = tc;
        bad[(size_t) i] ^= 0x20;
        EXPECT_FALSE (D::readTimecode (bad.data(), (int) bad.size())) << "tag byte " << i;

        auto badId = id;
        badId[(size_t) i] ^= 0x20;
        EXPECT_FALSE (D::readIdentification (badId.data(), (int) badId.size())) << "tag byte " << i;
    }

    auto badCheck = tc;
    // 0x0D is one off the 0x0C check byte that the writers put there.
    badCheck[D::timecodeCheckOffset] = 0x0D;
    EXPECT_FALSE (D::readTimecode (badCheck.data(), (int) badCheck.size()));

    auto badIdCheck = id;
    badIdCheck[D::identificationCheckOffset] = 0;
    EXPECT_FALSE (D::readIdentification (badIdCheck.data(), (int) badIdCheck.size()));

    // Neither kind passes for the other.
    EXPECT_FALSE (D::readIdentification (tc.data(), (int) tc.size()));
    EXPECT_FALSE (D::readTimecode (id.data(), (int) id.size()));

    // A short datagram in a buffer that still holds a whole earlier one is
    // judged on what arrived, not on the stale bytes behind it.
    std::array<std::uint8_t, D::identificationSize> buffer {};
    std::copy (id.begin(), id.end(), buffer.begin());
    // tc overwrites the first 17 bytes and leaves the identification's later bytes behind it.
    // Every size below 17 must fail however complete the buffer looks, and exactly 17 must pass.
    std::copy (tc.begin(), tc.end(), buffer.begin());
    for (int size : { 0, 14, 15, 16 })
        EXPECT_FALSE (D::readTimecode (buffer.data(), size)) << size << " bytes";
    EXPECT_TRUE (D::readTimecode (buffer.data(), 17));

    std::copy (id.begin(), id.end(), buffer.begin());
    buffer[0] = 'o'; // a 20-byte identification start over the whole old one
    // 20 and 50 are both short of the 51 bytes an identification needs, even though a whole
    // earlier one sits in the buffer.
    for (int size : { 20, 50 })
        EXPECT_FALSE (D::readIdentification (buffer.data(), size)) << size << " bytes";
    EXPECT_TRUE (D::readIdentification (buffer.data(), 51));
    // A null pointer is refused, not read.
    EXPECT_FALSE (D::readTimecode (nullptr, 17));
}

TEST (DawLinkDatagram, ZeroBytesInTheNameAreSkipped)
{
    auto b = identificationFor (0, 0, "AB");
    b[D::nameOffset + 1] = 0;
    const auto read = D::readIdentification (b.data(), (int) b.size());
    ASSERT_TRUE (read.has_value());
    // The zero that replaced 'B' is dropped rather than turned into a space, so the name comes
    // back one character short: 'A' plus 38 spaces, 39 in all.
    EXPECT_EQ (read->name, "A" + std::string (38, ' '));
    EXPECT_EQ (read->instanceId, 0);
}
