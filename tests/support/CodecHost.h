#pragma once

#include <memory>
#include <vector>

#include "log/EventLog.h"
#include "log/LogHost.h"
#include "modules/NamedModule.h"

// The parents a codec looks for: a log host holding a module that holds the
// codec, so that the codec's records reach a real event log. No workspace.
template <typename ModuleBase>
class CodecHost
{
public:
    struct Host : juce::Component, LogHost
    {
        bool appendLogRecord (const LogRecord& record) override { return eventLog.append (record); }
        juce::AudioDeviceManager& getAudioDeviceManager() noexcept override { return devices; }

        EventLog& getEventLog() noexcept { return eventLog; }

        EventLog eventLog;
        juce::AudioDeviceManager devices;
    };

    struct Module : juce::Component, ModuleBase
    {
        juce::String getModuleName() const override { return "Module 7"; }
    };

    CodecHost() { host.addChildComponent (module); }

    ~CodecHost() { module.removeAllChildren(); }

    void adopt (juce::Component& codec) { module.addChildComponent (codec); }

    Host& getTop() { return host; }

    // The event log's rows, oldest first.
    std::vector<const juce::XmlElement*> rows() const
    {
        std::vector<const juce::XmlElement*> result;
        for (auto* row : host.eventLog.getFullTable().getChildIterator())
            result.push_back (row);
        return result;
    }

private:
    Host host;
    Module module;
};

using SenderHost = CodecHost<SenderModule>;
using ReceiverHost = CodecHost<ReceiverModule>;
