#pragma once

#include <cstddef>

namespace Utf8
{
// True when the bytes are well-formed UTF-8 text: no overlong forms, no
// surrogates, nothing above U+10FFFF and no NUL. Bytes from outside must pass
// this before a juce::String is made of them: the framework trusts its input
// to be valid and corrupts memory on anything else.
bool isValidText (const char* data, std::size_t size) noexcept;
} // namespace Utf8
