/*
 * Clears argv of arguments that are not UTF-8 before the framework reads them, then parses what is
 * left into Options.
 */
#include "CommandLine.h"

#include <cstring>

#include "core/Utf8.h"

namespace CommandLine
{
// No arguments or a null argv are returned unchanged.
int keepValidArguments (int argc, char** argv, std::FILE* diagnostics)
{
    if (argc < 1 || argv == nullptr)
        return argc;

    // A static writable array, so argv[0] can point to it for the whole run.
    static char productName[] = MIREVO_PRODUCT_NAME;
    if (argv[0] == nullptr || ! Utf8::isValidText (argv[0], std::strlen (argv[0])))
        argv[0] = productName;

    // Compacts in place and keeps the order; diagnostics give each argument's original index.
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] != nullptr && Utf8::isValidText (argv[i], std::strlen (argv[i])))
        {
            argv[kept++] = argv[i];
            continue;
        }

        if (diagnostics != nullptr)
            std::fprintf (diagnostics, "%s: argument %d was ignored: it is not UTF-8 text\n", MIREVO_PRODUCT_NAME, i);
    }

    // Ends the shortened list with a null, as argv is.
    if (kept < argc)
        argv[kept] = nullptr;
    return kept;
}

Options parse (int argc, const char* const* argv)
{
    Options options;
    bool optionsEnded = false;
    // Parsing stops at the first error. After "--", an argument such as "--headless" is taken as
    // the document name.
    for (int i = 1; i < argc && options.error.isEmpty(); ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        if (! optionsEnded && argument == "--")
            optionsEnded = true;
        else if (! optionsEnded && argument == "--headless")
            options.headless = true;
        else if (! optionsEnded && (argument == "--help" || argument == "-h"))
            options.help = true;
        else if (! optionsEnded && argument.startsWithChar ('-'))
            options.error = "unknown option \"" + argument + "\"";
        else if (options.document.isNotEmpty())
            options.error = "more than one document: \"" + options.document + "\" and \"" + argument + "\"";
        else
            options.document = argument;
    }
    return options;
}
} // namespace CommandLine
