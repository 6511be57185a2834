// Feeds arbitrary bytes to the program's start as its command line: the
// input is cut at NUL bytes into arguments (as argv holds them), goes through
// the check the program's main runs before the framework, then through the
// framework's own making of the command line and the document taken from it.

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/CommandLine.h"
#include "app/TimecodeApplication.h"
#include "core/Utf8.h"
#include "FuzzSupport.h"

namespace juce
{
// The framework's copy of argv, set by its main (juce_core).
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t mostArguments = 64;

    std::vector<std::string> arguments { "Mirevo" };
    std::string current;
    for (std::size_t i = 0; i < size && arguments.size() < mostArguments; ++i)
    {
        if (data[i] == 0)
            arguments.push_back (std::exchange (current, {}));
        else
            current.push_back ((char) data[i]);
    }
    if (arguments.size() < mostArguments)
        arguments.push_back (current);

    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const int argc = CommandLine::keepValidArguments ((int) arguments.size(), argv.data(), nullptr);
    FuzzSupport::check (argc >= 1 && argv[(std::size_t) argc] == nullptr);
    for (int i = 0; i < argc; ++i)
        FuzzSupport::check (Utf8::isValidText (argv[(std::size_t) i], std::strlen (argv[(std::size_t) i])));

    // The options: understood, or refused with a reason; a document only when understood.
    const auto options = CommandLine::parse (argc, argv.data());
    if (options.error.isEmpty() && options.document.startsWithChar ('-'))
    {
        bool optionsEnded = false;
        for (int i = 1; i < argc; ++i)
            optionsEnded = optionsEnded || std::strcmp (argv[(std::size_t) i], "--") == 0;
        FuzzSupport::check (optionsEnded);
    }

    juce::juce_argc = argc;
    juce::juce_argv = argv.data();
    const auto commandLine = juce::JUCEApplicationBase::getCommandLineParameters();
    const auto document = TimecodeApplication::documentFromCommandLine (commandLine);
    juce::juce_argc = 0;
    juce::juce_argv = nullptr;

    FuzzSupport::check (document == juce::File() || juce::File::isAbsolutePath (document.getFullPathName()));
    return 0;
}
