#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "log/LogRecord.h"

// What a codec or an input engine needs from the workspace it sits in: the
// event log for its records and the audio device its records name. Found on
// the component parent chain, so that engines never depend on the workspace.
class LogHost
{
public:
    virtual ~LogHost() = default;

    // Message thread. False without waiting when the log is busy: the caller
    // keeps the record and offers it again on its next tick.
    virtual bool appendLogRecord (const LogRecord& record) = 0;

    virtual juce::AudioDeviceManager& getAudioDeviceManager() noexcept = 0;
};
