#include <cstdio>

#include "app/CommandLine.h"
#include "app/HeadlessService.h"
#include "app/TimecodeApplication.h"
#include "platform/DisplayAccess.h"

// The framework's own start would make strings of the raw arguments; the
// program first drops the ones that are not text.
int main (int argc, char* argv[])
{
    argc = CommandLine::keepValidArguments (argc, argv, stderr);

    const auto options = CommandLine::parse (argc, argv);
    if (options.error.isNotEmpty())
    {
        std::fprintf (stderr, "%s: %s\n%s\n", MIREVO_PRODUCT_NAME, options.error.toRawUTF8(), CommandLine::usage);
        return 2;
    }
    if (options.help)
    {
        std::printf ("%s\n", CommandLine::usage);
        return 0;
    }
    if (options.headless)
        return HeadlessService::run (options.document);

    // The framework's windowing crashes without a display, before anything could be said.
    if (const auto problem = DisplayAccess::problem(); problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s: no window can be opened: %s.\nTo run without a window: %s --headless [document]\n",
                      MIREVO_PRODUCT_NAME, problem.toRawUTF8(), MIREVO_PRODUCT_NAME);
        return 1;
    }

    // The framework hears only the document, never an option it would take for one.
    const char* forwarded[] = { argv[0], options.document.toRawUTF8(), nullptr };
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new TimecodeApplication(); };
    return juce::JUCEApplicationBase::main (options.document.isEmpty() ? 1 : 2, forwarded);
}
