#pragma once

#include <csignal>
#include <functional>

#include <juce_events/juce_events.h>

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, Ctrl+C) end the program
// in order instead of at once. The handler does the only thing a handler may:
// it writes the signal's number to a pipe; the message thread watches the
// pipe and hears the signal from there. A second signal of the same kind
// before the program has ended kills it the usual way. A service may instead
// take SIGHUP as the request to read its files again, as daemons do: it is
// then heard every time.
class TerminationSignals
{
public:
    enum class HangUp
    {
        ends,
        repeats
    };

    // `onSignal` runs on the message thread. One object at a time.
    explicit TerminationSignals (std::function<void (int signal)> onSignal, HangUp hangUp = HangUp::ends);
    ~TerminationSignals();

    bool isActive() const noexcept { return ends[0] >= 0; }

    static juce::String nameOf (int signal);

private:
    void readPending();

    std::function<void (int)> onSignal;
    int ends[2] = { -1, -1 };
    struct sigaction previous[3] {};

    JUCE_DECLARE_NON_COPYABLE (TerminationSignals)
};
