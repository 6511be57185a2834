// Feeds arbitrary datagrams to the Art-Net timecode receiver's datagram path.
//
// An input is a sequence of datagrams, each preceded by one length byte, all
// given to one receiver in order, so that what one packet leaves behind (the
// rate an unknown type keeps) meets the next. Each datagram is copied into a
// buffer of exactly its size, so a read past its end is caught.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/artnet/ArtTimecodeReceiver.h"

namespace
{
// What the receiver must accept, stated independently of it.
bool isArtTimecode (const std::vector<std::uint8_t>& d)
{
    static const std::uint8_t header[] = { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97 };
    return d.size() >= 19 && std::memcmp (d.data(), header, sizeof (header)) == 0;
}

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    ArtTimecodeReceiver receiver;

    double expectedRate = 0;
    bool expectedDropFrame = false;

    for (std::size_t at = 0; at < size;)
    {
        const std::size_t announced = data[at];
        ++at;
        const auto length = std::min (announced, size - at);
        const std::vector<std::uint8_t> datagram (data + at, data + at + length);
        at += length;

        const bool accepted = receiver.acceptDatagram (datagram.data(), (int) datagram.size(), "10.0.0.1");
        check (accepted == isArtTimecode (datagram));

        if (! accepted)
            continue;

        const int type = datagram[18];
        if (type <= 3)
        {
            expectedRate = type == 0 ? 24 : type == 1 ? 25
                                                      : 30;
            expectedDropFrame = type == 2;
        }

        check (receiver.rate == expectedRate);
        check (receiver.dropFrame == expectedDropFrame);

        const int fps = (int) expectedRate;
        const int hours = datagram[17], minutes = datagram[16], seconds = datagram[15], frames = datagram[14];
        check (receiver.frameCount == fps * 3600 * hours + fps * 60 * minutes + fps * seconds + frames);
        check (receiver.positionMs >= 0);
    }

    return 0;
}
