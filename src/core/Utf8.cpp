/*
 * Checks a byte range for well-formed UTF-8 in one forward pass. Each lead byte picks how many
 * continuation bytes follow and the range allowed for the first of them, and the check fails on
 * the first byte that breaks those rules.
 */
#include "Utf8.h"

namespace Utf8
{
bool isValidText (const char* data, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);
    const auto* const end = p + size;

    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead == 0)
            return false;
        if (lead < 0x80)
            continue;

        // The range of the first continuation byte is what rules out overlong
        // forms, surrogates and code points beyond U+10FFFF.
        struct Form
        {
            int continuations;
            unsigned char low, high;
        };
        // Lead bytes 0x80-0xc1 and 0xf5-0xff fall to the zero form and are refused. For example,
        // 0xe0 followed by 0x9f would encode a code point below U+0800, so the 0xa0 floor rejects
        // it.
        const Form form = lead >= 0xc2 && lead <= 0xdf   ? Form { 1, 0x80, 0xbf }
                          : lead == 0xe0                 ? Form { 2, 0xa0, 0xbf }
                          : lead == 0xed                 ? Form { 2, 0x80, 0x9f }
                          : lead >= 0xe1 && lead <= 0xef ? Form { 2, 0x80, 0xbf }
                          : lead == 0xf0                 ? Form { 3, 0x90, 0xbf }
                          : lead >= 0xf1 && lead <= 0xf3 ? Form { 3, 0x80, 0xbf }
                          : lead == 0xf4                 ? Form { 3, 0x80, 0x8f }
                                                         : Form { 0, 0, 0 };
        const int continuations = form.continuations;
        if (continuations == 0)
            return false;

        // This is checked before any continuation byte is read, so a sequence cut off at the end
        // fails instead of reading past `end`.
        if (end - p < continuations)
            return false;
        if (*p < form.low || *p > form.high)
            return false;
        for (int i = 1; i < continuations; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;
        p += continuations;
    }
    return true;
}
} // namespace Utf8
