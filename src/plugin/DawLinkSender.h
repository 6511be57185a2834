#pragma once

#include <cstdint>
#include <memory>

#include <netinet/in.h>

#include <juce_core/juce_core.h>

// The plug-in's one socket to the application: datagrams to 127.0.0.1 on
// the DAW-link port. The destination is resolved once, here, so that a send
// from the audio thread is one system call that neither allocates nor
// blocks, and the message thread's announcements may share the socket.
class DawLinkSender
{
public:
    explicit DawLinkSender (int port);

    // Best effort: a datagram nobody receives is simply lost.
    void send (const std::uint8_t* data, int size) const noexcept;

    int getPort() const noexcept { return port; }

private:
    int port;
    sockaddr_in destination {};
    std::unique_ptr<juce::DatagramSocket> socket;

    JUCE_DECLARE_NON_COPYABLE (DawLinkSender)
};
