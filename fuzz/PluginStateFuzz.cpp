// Feeds arbitrary data to the plug-in's state restore, as a host hands it
// back from a project file: the framework's binary XML form checked and read
// into the plug-in's settings.
//
// An input whose first byte is odd has the rest wrapped in the binary form
// (magic number, length, text, zero byte), so that the fuzzer works on the
// XML text itself; otherwise the rest is handed over as it stands.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "plugin/PluginState.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> stored;
    if (size > 0 && (data[0] & 1) != 0)
    {
        const auto textSize = (std::uint32_t) (size - 1) + 1;
        const std::uint8_t header[] = { 0x56, 0x43, 0x32, 0x21,
                                        (std::uint8_t) textSize, (std::uint8_t) (textSize >> 8), (std::uint8_t) (textSize >> 16), (std::uint8_t) (textSize >> 24) };
        stored.assign (header, header + sizeof (header));
        stored.insert (stored.end(), data + 1, data + size);
        stored.push_back (0);
    }
    else if (size > 0)
    {
        stored.assign (data + 1, data + size);
    }

    const auto state = PluginState::read (stored.data(), (int) stored.size());
    if (! state.has_value())
        return 0;

    // What was restored is saved as the host would save it, and that restores to the same.
    juce::MemoryBlock saved;
    state->writeTo (saved);
    const auto again = PluginState::read (saved.getData(), (int) saved.getSize());
    FuzzSupport::check (again.has_value() && *again == *state);
    return 0;
}
