#include "OscPort.h"

#include <cerrno>
#include <cstring>

OscPort::OscPort (const juce::String& addressPattern, OscInput::Handler handlerOnMessageThread)
    : input (addressPattern, std::move (handlerOnMessageThread))
{
}

OscPort::~OscPort()
{
    close();
}

void OscPort::configure (bool enabled, const juce::String& address, int port)
{
    settings = { address, port, enabled };

    close();
    error.clear();

    if (! enabled)
        return;

    // A switch that shows "on" while nothing listens misleads the operator:
    // a failed bind is logged and kept for the preferences page to show.
    const auto where = (address.isEmpty() ? juce::String ("all addresses") : address) + " port " + juce::String (port);
    if (port < 1 || port > 65535)
    {
        error = "OSC cannot listen on " + where + ": not a port number";
        juce::Logger::writeToLog (error);
        return;
    }

    socket = std::make_unique<juce::DatagramSocket> (false);
    if (! socket->bindToPort (port, address))
    {
        const auto reason = juce::String (std::strerror (errno));
        socket.reset();
        error = "OSC cannot listen on " + where + ": " + reason;
        juce::Logger::writeToLog (error);
        return;
    }
    input.connectToSocket (*socket);
}

void OscPort::close()
{
    // The reading thread ends before the socket it reads goes.
    input.disconnect();
    socket.reset();
}

int OscPort::getBoundPort() const
{
    return socket != nullptr ? socket->getBoundPort() : -1;
}
