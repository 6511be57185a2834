// Feeds arbitrary datagrams to the OSC input exactly as the program runs it:
// OscInput's checks and the framework's address matching on the reading
// thread's path, the bounded queue, and the board's handling of every
// message that reaches it, with generators named as an operator names them.
//
// An input is a sequence of datagrams, each preceded by a two-byte length, so
// that one datagram's effect (a time set, a command queued) meets the next.

#include <cstdint>
#include <vector>

#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "engines/OscDatagram.h"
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
        t->getBoard().addGenerator ("Generator 1");
        t->getBoard().addGenerator (" Generator 2");
        return t;
    }();
    return *top;
}

bool hasOnlyPrintableAddress (const std::vector<std::uint8_t>& d)
{
    for (auto c : d)
    {
        if (c == 0)
            return true;
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::setUp();
    workspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& board = workspace().getBoard();
    auto& input = board.getOscPort().getInput();

    for (std::size_t at = 0; at + 2 <= size;)
    {
        const std::size_t announced = (std::size_t) data[at] << 8 | data[at + 1];
        at += 2;
        const auto length = std::min (announced, size - at);
        // A buffer of exactly the datagram's size, so a read past its end is caught.
        const std::vector<std::uint8_t> datagram (data + at, data + at + length);
        at += length;

        const bool queued = input.acceptDatagram (datagram.data(), datagram.size());
        if (queued)
        {
            FuzzSupport::check (datagram.size() % 4 == 0 && datagram.size() <= OscDatagram::maximumSize);
            FuzzSupport::check (datagram[0] == '/' && hasOnlyPrintableAddress (datagram));
        }
        input.deliverQueued();

        for (auto* card : board.inputCards)
            if (auto* generator = card->getGenerator())
                FuzzSupport::check (generator->getInputTimeMs() >= 0);
    }

    // Commands click buttons asynchronously; let those clicks land now and then.
    static int runs = 0;
    if (++runs % 256 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return 0;
}
