#pragma once

#include <cstdio>

#include <juce_core/juce_core.h>

// What the program does with its command line before the framework sees it.
namespace CommandLine
{
// Removes from argv (in place, argv[0] aside) every argument that is not
// UTF-8 text, telling `diagnostics` (when given) which ones were dropped, and
// returns the new argc. The framework makes a juce::String of every argument,
// and a juce::String of invalid bytes corrupts the heap. An invalid program
// name is replaced by the product's name for the same reason.
int keepValidArguments (int argc, char** argv, std::FILE* diagnostics);

inline constexpr const char* usage = "Usage: " MIREVO_PRODUCT_NAME " [--headless] [document]";

// What the arguments ask for. Options come before the document; "--" ends
// them, so that a document whose name starts with "-" can still be named.
struct Options
{
    bool headless = false;
    bool help = false;
    // Empty: the last document.
    juce::String document;
    // Empty when the arguments are understood; otherwise what is wrong with them.
    juce::String error;
};

Options parse (int argc, const char* const* argv);
} // namespace CommandLine
