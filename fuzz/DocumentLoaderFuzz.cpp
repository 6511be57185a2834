// Feeds arbitrary files to the workspace document loader as the program
// opens them: from disk, through XmlFileReader, into a real workspace that
// builds whatever modules and routings the document names.

#include <cstdint>

#include "app/TopComponent.h"
#include "cards/SenderComponent.h"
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
        return t;
    }();
    return *top;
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
    const auto file = FuzzSupport::writeInput ("document.orvmv", data, size);
    auto& top = workspace();
    top.loadFile (file);

    auto& board = top.getBoard();
    FuzzSupport::check (board.inputCards.size() <= BaseComponent::maximumInputs);
    FuzzSupport::check (board.outputs.size() <= BaseComponent::maximumOutputs);
    for (auto* sender : board.outputs)
        FuzzSupport::check (board.stackOf (*sender).size() <= TopComponent::maximumRoutingsFromDocument);

    // A loaded workspace must also save: the writer meets whatever the loader kept.
    FuzzSupport::check (top.serialiseWorkspace().isNotEmpty());
    return 0;
}
