#pragma once

#include <memory>
#include <vector>

#include "modules/NamedModule.h"
#include "support/TempFolder.h"
#include "workspace/TopComponent.h"

// The parents a codec looks for: a main component holding a module that
// holds the codec, so that the codec's records reach a real event log.
template <typename ModuleBase>
class CodecHost
{
public:
    struct Module : juce::Component, ModuleBase
    {
        juce::String getModuleName() const override { return "Module 7"; }
    };

    CodecHost()
    {
        folders.createMissing();
        top = std::make_unique<TopComponent> (folders);
        top->addChildComponent (module);
    }

    ~CodecHost() { module.removeAllChildren(); }

    void adopt (juce::Component& codec) { module.addChildComponent (codec); }

    TopComponent& getTop() { return *top; }

    // The event log's rows, oldest first.
    std::vector<const juce::XmlElement*> rows() const
    {
        std::vector<const juce::XmlElement*> result;
        for (auto* row : top->getEventLog().getFullTable().getChildIterator())
            result.push_back (row);
        return result;
    }

private:
    TempFolder temp;
    AppFolders folders = temp.appFolders();
    std::unique_ptr<TopComponent> top;
    Module module;
};

using SenderHost = CodecHost<SenderModule>;
using ReceiverHost = CodecHost<ReceiverModule>;
