/*
 * Checks command-line handling in two steps. keepValidArguments compacts argv in place, dropping
 * arguments that are not UTF-8 and writing one line to the given stream for each drop. parse then
 * turns what is left into the headless flag, a document and an error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace
{
// Rewinds first, because the stream's position is at the end of what was written.
std::string readAll (std::FILE* f)
{
    std::string text;
    std::rewind (f);
    char buffer[512];
    size_t n;
    while ((n = std::fread (buffer, 1, sizeof buffer, f)) > 0)
        text.append (buffer, n);
    return text;
}
} // namespace

TEST (CommandLine, InvalidArgumentsAreDroppedAndNamedBeforeTheFrameworkSeesThem)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> kept;
        std::string told;
    };
    // Argument numbers in the message count argv[0] as 0, so in invalidBetweenValid the third
    // element is reported as argument 2. An invalid program name is replaced by a bare name and is
    // not reported.
    const Case cases[] = {
        { "valid", { "Mirevo", "/show/Caf\xc3\xa9.orvmv" }, { "Mirevo", "/show/Caf\xc3\xa9.orvmv" }, "" },
        { "invalidDocument", { "Mirevo", "/show/\xff\xfe.orvmv" }, { "Mirevo" }, "Mirevo: argument 1 was ignored: it is not UTF-8 text\n" },
        { "invalidBetweenValid", { "Mirevo", "-a", "\xc0\xaf", "/b.orvmv" }, { "Mirevo", "-a", "/b.orvmv" }, "Mirevo: argument 2 was ignored: it is not UTF-8 text\n" },
        { "invalidProgramName", { "/opt/\xed\xa0\x80/Mirevo", "/b.orvmv" }, { "Mirevo", "/b.orvmv" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Copied so that argv can point at writable chars, which keepValidArguments rearranges.
        auto arguments = c.arguments;
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        // argv ends with a null entry as a real one does, and after compaction that entry must sit
        // at argv[argc].
        argv.push_back (nullptr);

        auto* diagnostics = std::tmpfile();
        ASSERT_NE (diagnostics, nullptr);
        const int argc = CommandLine::keepValidArguments ((int) arguments.size(), argv.data(), diagnostics);

        std::vector<std::string> kept (argv.begin(), argv.begin() + argc);
        EXPECT_EQ (kept, c.kept);
        EXPECT_EQ (argv[(size_t) argc], nullptr);
        EXPECT_EQ (readAll (diagnostics), c.told);
        std::fclose (diagnostics);
    }
}

TEST (CommandLine, OptionsComeBeforeOneDocumentAndAnythingElseIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> arguments;
        bool headless;
        const char* document;
        const char* error; // a part of it; empty: understood
    };
    // The document may come before or after an option. A -- ends the options, so a name starting
    // with a dash is taken as a document, while a lone - is an unknown option.
    const Case cases[] = {
        { "nothing", {}, false, "", "" },
        { "document", { "show.orvmv" }, false, "show.orvmv", "" },
        { "headless with document", { "--headless", "/racks/show.orvmv" }, true, "/racks/show.orvmv", "" },
        { "document before option", { "show.orvmv", "--headless" }, true, "show.orvmv", "" },
        { "dash-named document after --", { "--headless", "--", "-odd.orvmv" }, true, "-odd.orvmv", "" },
        { "unknown option", { "--fullscreen" }, false, "", "unknown option \"--fullscreen\"" },
        { "single dash", { "-" }, false, "", "unknown option \"-\"" },
        { "two documents", { "a.orvmv", "b.orvmv" }, false, "a.orvmv", "more than one document" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a program name in front, as a real argv has.
        std::vector<const char*> argv { "Mirevo" };
        argv.insert (argv.end(), c.arguments.begin(), c.arguments.end());
        const auto options = CommandLine::parse ((int) argv.size(), argv.data());
        EXPECT_EQ (options.error.isEmpty(), juce::String (c.error).isEmpty()) << options.error;
        // An empty expected error is contained in any string, so for those cases only the line
        // above decides.
        EXPECT_TRUE (options.error.contains (c.error)) << options.error;
        if (options.error.isEmpty())
        {
            EXPECT_EQ (options.headless, c.headless);
            EXPECT_EQ (options.document, juce::String (c.document));
        }
    }
}
