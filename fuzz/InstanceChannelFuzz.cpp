// Feeds arbitrary bytes to what the running program does with a message
// that arrived whole on the instance channel: the check that makes text of
// it (or refuses it) and the document path taken from that text.

#include <cstdint>

#include "app/InstanceChannel.h"
#include "app/TimecodeApplication.h"
#include "core/Utf8.h"
#include "FuzzSupport.h"

namespace
{
// Refusals are logged by the thousand here.
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto text = InstanceChannel::textOfMessage (bytes, size);
    FuzzSupport::check (text.has_value() == (size <= (std::size_t) InstanceChannel::longestMessage && Utf8::isValidText (bytes, size)));
    if (! text.has_value())
        return 0;

    FuzzSupport::check (text->toStdString() == std::string (bytes, size));
    const auto document = TimecodeApplication::documentFromMessage (*text);
    FuzzSupport::check (document == juce::File() || document.getFullPathName().startsWithChar ('/'));
    return 0;
}
