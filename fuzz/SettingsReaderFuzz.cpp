// Feeds arbitrary files to the settings reader as the program reads
// "settings.orvs" at start.

#include <cstdint>

#include "app/Settings.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto settings = Settings::read (FuzzSupport::writeInput ("settings.orvs", data, size));
    if (settings.has_value())
    {
        FuzzSupport::check (settings->width >= Settings::minimumWidth);
        FuzzSupport::check (settings->height >= Settings::minimumHeight);
    }
    return 0;
}
