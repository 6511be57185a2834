// Feeds arbitrary files to the audio configuration path as the program takes
// "audioConfig.orvc" at start: XmlFileReader, then the framework's device
// manager initialised from whatever state the file holds.

#include <cstdint>

#include <juce_audio_devices/juce_audio_devices.h>

#include "core/XmlFileReader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioDeviceManager devices;

    const auto read = XmlFileReader::read (FuzzSupport::writeInput ("audioConfig.orvc", data, size));
    devices.initialise (0, 2, read.xml.get(), true);
    devices.closeAudioDevice();
    return 0;
}
