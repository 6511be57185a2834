// Feeds arbitrary text to the settings reader as the program reads
// "settings.orvs" at start, after the file itself passed XmlFileReader's
// checks (those are what XmlFileReaderTests and DocumentLoaderFuzz drive
// through real files); in memory, so that far more inputs run per second.

#include <cstdint>

#include "app/Settings.h"
#include "core/XmlFileReader.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto read = XmlFileReader::parse (reinterpret_cast<const char*> (data), size);
    FuzzSupport::check ((read.xml != nullptr) == (read.outcome == XmlFileRead::Outcome::parsed));

    const auto settings = Settings::fromXml (read.xml.get());
    if (settings.has_value())
    {
        FuzzSupport::check (settings->width >= Settings::minimumWidth);
        FuzzSupport::check (settings->height >= Settings::minimumHeight);
    }
    return 0;
}
