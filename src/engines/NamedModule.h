#pragma once

#include <juce_core/juce_core.h>

// Every input and output module has a name: log records and routings carry it.
class NamedModule
{
public:
    virtual ~NamedModule() = default;
    virtual juce::String getModuleName() const = 0;
};

// An input module: a receiver, a generator or a DAW-link reader. Senders and
// the board read its state and time on the message thread, always from the
// engine that decides them: no copy can fall behind it.
class InputModule : public NamedModule
{
public:
    static constexpr int stopped = 1;
    static constexpr int running = 2;

    // 1 not running, 2 running; an input is live when its state is not 1.
    virtual int getInputState() const = 0;

    // Position in milliseconds since 00:00:00.000, not wrapped at 24 hours,
    // as of the engine's last update.
    virtual int getInputTimeMs() const = 0;

    bool isLive() const { return getInputState() != stopped; }

    // The position at this moment. Inputs that run on a clock of their own
    // between updates (the generator) count up to now.
    virtual int currentTimeMs() const { return getInputTimeMs(); }
};

// The sender module (LTC, MTC, Art-Net or Ext output).
class SenderModule : public NamedModule
{
};
