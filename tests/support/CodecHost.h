#pragma once

#include <memory>
#include <vector>

#include "codecs/CodecOwner.h"
#include "log/EventLog.h"
#include "log/LogHost.h"

// The module a codec serves, with a log host, so that the codec's records
// reach a real event log. No workspace.
class CodecHost
{
public:
    struct Host : LogHost
    {
        bool appendLogRecord (const LogRecord& record) override { return eventLog.append (record); }
        juce::AudioDeviceManager& getAudioDeviceManager() noexcept override { return devices; }

        EventLog& getEventLog() noexcept { return eventLog; }

        EventLog eventLog;
        juce::AudioDeviceManager devices;
    };

    struct Module : CodecOwner
    {
        explicit Module (Host& hostToUse)
            : host (hostToUse)
        {
        }

        LogHost* getLogHost() override { return &host; }
        juce::String getModuleName() const override { return "Module 7"; }

        Host& host;
    };

    template <typename Codec>
    void adopt (Codec& codec)
    {
        codec.setOwner (&module);
    }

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
    Module module { host };
};

using SenderHost = CodecHost;
using ReceiverHost = CodecHost;
