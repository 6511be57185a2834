// Feeds arbitrary datagrams to the DAW-link input exactly as the program runs
// it: the DAW-link socket's 51-byte buffer (a short datagram leaves the bytes
// of the one before behind it), every DAW-link reader card with its instance
// list, the routing to a sender, and the board's tick that ages instances and
// stops a silent reader, on a test clock.
//
// An input is a sequence of datagrams, each preceded by one length byte; a
// datagram shorter than 15 bytes ends the tick as it does in the program, and
// its first byte (if any) says how many milliseconds pass before the next.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/TopComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/SenderComponent.h"
#include "core/DawLinkDatagram.h"
#include "core/TimeSource.h"
#include "FuzzSupport.h"

namespace
{
TopComponent& workspace()
{
    // Never destroyed, as the framework itself is never shut down here.
    static TopComponent* top = []
    {
        auto* t = new TopComponent (FuzzSupport::appFolders());
        t->setSize (1500, 800);
        auto& board = t->getBoard();
        board.addDawLinkReader ("ORV Reader 1")->getDawLinkReader()->selectInstanceByName ("ORV DAW Reader");
        board.addDawLinkReader ("ORV Reader 2");
        board.addSender ("Sender 1");
        board.connect (0, 0, 0);
        return t;
    }();
    return *top;
}

TimeSource::TestClock& testClock()
{
    static auto* clock = new TimeSource::TestClock();
    return *clock;
}

// A tick of the workspace's DAW-link timer, with time moving on as it does between ticks.
void tick (std::uint32_t milliseconds)
{
    testClock().advance (milliseconds);
    workspace().getWorkspace().tickDawLink();
}

// What may change a reader, stated independently of it: a complete datagram
// with one of the two tags and its check byte in place.
bool isTimecode (const std::uint8_t* d, int size)
{
    return size >= DawLinkDatagram::timecodeSize && std::memcmp (d, "orvix_tc", 8) == 0 && d[14] == 0x0C;
}

bool isIdentification (const std::uint8_t* d, int size)
{
    return size >= DawLinkDatagram::identificationSize && std::memcmp (d, "orvix_id", 8) == 0 && d[50] == 0x0C;
}

// What a datagram that is neither kind must leave as it was. The running
// state is apart: any datagram may find the followed instance silent for too
// long and stop the reader, as a tick would.
struct ReaderState
{
    int inputTimeMs, frameCount;
    size_t instances;
    int selected;

    static ReaderState of (const DawLinkReader& r)
    {
        return { r.inputTimeMs, r.frameCount, r.getInstances().size(), r.getSelectedInstanceId() };
    }
    bool operator== (const ReaderState&) const = default;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    testClock();
    // The first ticks find the readers and throw away what queued before them.
    for (int i = 0; i < 6; ++i)
        tick (DawLinkReader::stopAfterSilenceMs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& board = workspace().getBoard();

    // Each input starts where everything from the one before is forgotten.
    tick (2 * DawLinkReader::forgetAfterMs);
    for (int i = 0; i < 4; ++i)
        tick (Workspace::dawLinkTickMs);

    std::vector<ORVReceiver*> readers;
    for (auto* card : board.inputCards)
        if (auto* reader = card->getDawLinkReader())
            readers.push_back (reader);

    for (std::size_t at = 0; at < size;)
    {
        const std::size_t announced = data[at];
        ++at;
        const auto length = std::min (announced, size - at);
        // A buffer of exactly the datagram's size, so a read past its end is caught.
        const std::vector<std::uint8_t> datagram (data + at, data + at + length);
        at += length;

        // A socket read hands over at most the buffer's 51 bytes.
        const auto read = (int) std::min<std::size_t> (datagram.size(), DawLinkSocket::bufferSize);

        std::vector<ReaderState> before;
        std::vector<int> runningBefore;
        for (auto* reader : readers)
        {
            before.push_back (ReaderState::of (reader->getReader()));
            runningBefore.push_back (reader->getReader().inputState);
        }

        if (! board.getDawLinkSocket().takeDatagram (datagram.data(), read))
        {
            FuzzSupport::check (read < DawLinkDatagram::minimumSize);
            tick (datagram.empty() ? Workspace::dawLinkTickMs : datagram[0]);
            continue;
        }

        const bool mayChange = isTimecode (datagram.data(), read) || isIdentification (datagram.data(), read);
        for (size_t i = 0; i < readers.size(); ++i)
        {
            const auto& reader = readers[i]->getReader();
            if (! mayChange)
            {
                FuzzSupport::check (ReaderState::of (reader) == before[i]);
                FuzzSupport::check (reader.inputState == runningBefore[i] || reader.inputState == 1);
            }
            FuzzSupport::check (reader.inputState == 1 || reader.inputState == 2);
            FuzzSupport::check (reader.getInstances().size() <= (size_t) DawLinkReader::maximumInstances);
            for (const auto& instance : reader.getInstances())
                FuzzSupport::check (instance.id >= 0 && instance.id <= 255 * 128 + 255);
        }
    }

    return 0;
}
