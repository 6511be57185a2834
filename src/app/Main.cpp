#include "app/CommandLine.h"
#include "app/TimecodeApplication.h"

// The framework's own start would make strings of the raw arguments; the
// program first drops the ones that are not text.
int main (int argc, char* argv[])
{
    argc = CommandLine::keepValidArguments (argc, argv, stderr);

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new TimecodeApplication(); };
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
