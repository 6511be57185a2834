#pragma once

#include <cstdio>

// What the program does with its command line before the framework sees it.
namespace CommandLine
{
// Removes from argv (in place, argv[0] aside) every argument that is not
// UTF-8 text, telling `diagnostics` (when given) which ones were dropped, and
// returns the new argc. The framework makes a juce::String of every argument,
// and a juce::String of invalid bytes corrupts the heap. An invalid program
// name is replaced by the product's name for the same reason.
int keepValidArguments (int argc, char** argv, std::FILE* diagnostics);
} // namespace CommandLine
