// Feeds arbitrary files to the audio configuration path as the program takes
// "audioConfig.orvc" at start: XmlFileReader, then the program's device
// manager (the framework's, with the program's JACK type) initialised from
// whatever state the file holds.

#include <cstdint>

#include <juce_audio_devices/juce_audio_devices.h>

#include "core/XmlFileReader.h"
#include "FuzzSupport.h"
#include "platform/AudioDevices.h"

namespace
{
// A refused device is logged; thousands of refusals a second need not reach the terminal.
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static AudioDevices devices;

    const auto read = XmlFileReader::read (FuzzSupport::writeInput ("audioConfig.orvc", data, size));
    devices.openSavedOrDefault (0, 2, read.xml.get());
    devices.closeAudioDevice();
    return 0;
}
