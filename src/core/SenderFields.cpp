/*
 * Checks operator text for a sender's offset and Art-Net address fields. Offsets are parsed with
 * `parseLeadingInteger`, range-checked per field and turned into milliseconds. Addresses must be
 * four dotted decimal parts with no leading zeros.
 */
#include "core/SenderFields.h"

#include <cmath>

#include "core/TextParsing.h"

std::optional<int> offsetFieldMs (OffsetField field, const juce::String& text, int mode, int nominalFps)
{
    const auto value = parseLeadingInteger (text);
    if (! value.has_value())
        return std::nullopt;

    const auto v = *value;
    switch (field)
    {
        case OffsetField::hours:
            return (v >= -23 && v <= 23) ? std::optional<int> (v * 3'600'000) : std::nullopt;
        case OffsetField::minutes:
            return (v >= -59 && v <= 59) ? std::optional<int> (v * 60'000) : std::nullopt;
        case OffsetField::seconds:
            return (v >= -59 && v <= 59) ? std::optional<int> (v * 1000) : std::nullopt;
        case OffsetField::subSecond:
            // Frames are rounded to whole milliseconds: 12 frames at 25 fps gives 480, and 1 frame
            // at 30 fps gives lround(33.33) = 33.
            if (mode == 0)
                return (v > -nominalFps && v < nominalFps) ? std::optional<int> ((int) std::lround (v * 1000.0 / nominalFps)) : std::nullopt;
            if (mode == 1)
                return (v >= -99 && v <= 99) ? std::optional<int> (v * 10) : std::nullopt;
            return (v >= -999 && v <= 999) ? std::optional<int> (v) : std::nullopt;
    }
    // Reached only by a value outside the listed enumerators.
    return std::nullopt;
}

bool isValidArtNetAddress (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    // Dots are counted on their own, so text with other than exactly three dots is refused
    // whatever tokens come back.
    if (parts.size() != 4 || text.length() - text.removeCharacters (".").length() != 3)
        return false;

    for (auto& part : parts)
    {
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
            return false;
        // Refuses parts such as "010", though a lone "0" passes.
        if (part.length() > 1 && part[0] == '0')
            return false;
        // Three digits can still reach 999, so the value is bounded here.
        if (part.getIntValue() > 255)
            return false;
    }
    return true;
}
