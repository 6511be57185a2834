/*
 * Runs Utf8::isValidText over a table of byte strings, each paired with the verdict it must get.
 * Well-formed sequences of one to four bytes pass. Each broken form named in the table must fail,
 * as must an embedded NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Utf8.h"

TEST (Utf8, AcceptsTextAndRefusesEveryMalformedForm)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        { "empty", "", true },
        { "ascii", "/home/show/Gala 24.12.orvmv", true },
        { "twoBytes", "Caf\xc3\xa9", true },
        { "threeBytes", "\xe2\x82\xac", true },
        { "fourBytes", "\xf0\x9f\x8e\xac", true },
        { "highestCodePoint", "\xf4\x8f\xbf\xbf", true },
        { "embeddedNul", "a\0b"s, false },
        { "loneContinuation", "\x80", false },
        { "overlongSlash", "\xc0\xaf", false },
        { "overlongThreeBytes", "\xe0\x80\xaf", false },
        { "overlongFourBytes", "\xf0\x80\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "aboveUnicode", "\xf4\x90\x80\x80", false },
        { "leadF5", "\xf5\x80\x80\x80", false },
        { "truncatedAtEnd", "ab\xe2\x82", false },
        { "continuationMissing", "\xc3(", false },
        { "byteFF", "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Utf8::isValidText (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
}
