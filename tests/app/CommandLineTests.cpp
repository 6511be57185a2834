#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace
{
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
    const Case cases[] = {
        { "valid", { "Mirevo", "/show/Caf\xc3\xa9.orvmv" }, { "Mirevo", "/show/Caf\xc3\xa9.orvmv" }, "" },
        { "invalidDocument", { "Mirevo", "/show/\xff\xfe.orvmv" }, { "Mirevo" }, "Mirevo: argument 1 was ignored: it is not UTF-8 text\n" },
        { "invalidBetweenValid", { "Mirevo", "-a", "\xc0\xaf", "/b.orvmv" }, { "Mirevo", "-a", "/b.orvmv" }, "Mirevo: argument 2 was ignored: it is not UTF-8 text\n" },
        { "invalidProgramName", { "/opt/\xed\xa0\x80/Mirevo", "/b.orvmv" }, { "Mirevo", "/b.orvmv" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto arguments = c.arguments;
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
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
