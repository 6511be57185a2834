/*
 * Wraps strtol on a UTF-8 copy of the text. It refuses text with no leading digits, values outside
 * long, and values outside int where long is wider.
 */
#include "TextParsing.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

std::optional<int> parseLeadingInteger (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* begin = utf8.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol (begin, &end, 10);

    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;

    return (int) value;
}
