#pragma once

#include <vector>

#include <juce_events/juce_events.h>

// One timer for the displays of many running modules: their refreshes run
// together, so the message thread wakes once a period however many displays
// run, and not at all while none does. Message thread only.
class DisplayTicker : private juce::Timer
{
public:
    // Every display that runs refreshes at this period.
    static constexpr int periodMs = 16;

    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void displayTick() = 0;
    };

    ~DisplayTicker() override;

    // Adding a client twice keeps one; the first client starts the timer and
    // the last one to go stops it.
    void add (Client& client);
    void remove (Client& client);
    bool contains (const Client& client) const;
    bool isTicking() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    std::vector<Client*> clients;
};
