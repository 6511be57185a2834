#include "DisplayTicker.h"

#include <algorithm>

DisplayTicker::~DisplayTicker()
{
    stopTimer();
}

void DisplayTicker::add (Client& client)
{
    if (contains (client))
        return;

    clients.push_back (&client);

    if (! isTimerRunning())
        startTimer (periodMs);
}

void DisplayTicker::remove (Client& client)
{
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());

    if (clients.empty())
        stopTimer();
}

bool DisplayTicker::contains (const Client& client) const
{
    return std::find (clients.begin(), clients.end(), &client) != clients.end();
}

void DisplayTicker::timerCallback()
{
    // A refresh may stop its own display or another one: each client is
    // looked up again before its turn.
    const auto due = clients;

    for (auto* client : due)
        if (std::find (clients.begin(), clients.end(), client) != clients.end())
            client->displayTick();
}
