#pragma once

#include <juce_core/juce_core.h>

// Every input and output module is one of these, so that its codecs, which
// are child components of the module, can find it by walking up the parent
// chain and name it in their log records.
class NamedModule
{
public:
    virtual ~NamedModule() = default;
    virtual juce::String getModuleName() const = 0;
};

// An input module: a receiver, a generator or a DAW-link reader. Senders and
// the board read its state and time on the message thread.
class InputModule : public NamedModule
{
public:
    static constexpr int stopped = 1;
    static constexpr int running = 2;

    // 1 not running, 2 running; an input is live when its state is not 1.
    int inputState = stopped;

    // Position in milliseconds since 00:00:00.000, not wrapped at 24 hours.
    int inputTimeMs = 0;

    bool isLive() const noexcept { return inputState != stopped; }

    // The position at this moment. Inputs that run on a clock of their own
    // between updates of inputTimeMs (the generator) count up to now.
    virtual int currentTimeMs() const { return inputTimeMs; }
};

// The receiver module (LTC, MTC or Art-Net input).
class ReceiverModule : public InputModule
{
};

// The sender module (LTC, MTC, Art-Net or Ext output).
class SenderModule : public NamedModule
{
};
