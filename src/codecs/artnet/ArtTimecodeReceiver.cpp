/*
 * Receives ArtTimeCode datagrams without blocking. poll reads one datagram, records its arrival
 * age and the sender's address, and hands the bytes to acceptDatagram. acceptDatagram checks the
 * header, updates the rate when the type byte gives a known one, and publishes the label as a
 * frame count and position. logPacket then queues an "In" record and offers it to the event log.
 * listen must run before poll can accept anything, since poll does nothing without a bound socket.
 */
#include "ArtTimecodeReceiver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "codecs/CodecLog.h"
#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"
#include "platform/SocketOptions.h"

namespace
{
constexpr int framesOffset = 14;
constexpr int typeOffset = 18;
} // namespace

ArtTimecodeReceiver::ArtTimecodeReceiver() = default;

ArtTimecodeReceiver::~ArtTimecodeReceiver()
{
    // Shutting down before the unique_ptr frees the socket closes it while it is still owned.
    if (socket != nullptr)
        socket->shutdown();
}

void ArtTimecodeReceiver::setReusePort() noexcept
{
    const int one = 1;
    ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof (one));
}

void ArtTimecodeReceiver::listen (bool on)
{
    if (! on)
    {
        if (socket != nullptr)
            socket->shutdown();

        return;
    }

    // The old socket is shut down before it is replaced, so a rebind on the same port does not
    // meet its own earlier binding.
    if (socket != nullptr)
        socket->shutdown();

    socket = std::make_unique<juce::DatagramSocket> (false);

    // Before binding, so that the bind can join a port that other listeners
    // (another receiver, a lighting console's software) already hold; again
    // after, as the platform's sharing rules look at the bound socket too.
    setReusePort();
    // An empty address asks the socket to bind on every interface.
    socket->bindToPort (port, interfaceAddress == allInterfaces ? juce::String() : interfaceAddress);
    setReusePort();
}

bool ArtTimecodeReceiver::isListening() const noexcept
{
    // A failed bind leaves the bound port negative, so the receiver then reports that it is not
    // listening.
    return socket != nullptr && socket->getBoundPort() >= 0;
}

bool ArtTimecodeReceiver::poll()
{
    if (! isListening())
        return false;

    sockaddr_in sender {};
    socklen_t senderLength = sizeof (sender);

    // One datagram: recvfrom never joins two, and cuts a longer one to the buffer.
    const auto numRead = ::recvfrom (socket->getRawSocketHandle(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*> (&sender), &senderLength);

    // This also covers recvfrom returning -1 when nothing is waiting under MSG_DONTWAIT, and
    // datagrams shorter than a full packet.
    if (numRead < packetSize)
        return false;

    // Taken before the address formatting and decoding below, so their time does not count in the
    // age.
    lastArrivalAgeMs = receivedAgeMs (*socket);

    char senderText[INET_ADDRSTRLEN] = {};
    ::inet_ntop (AF_INET, &sender.sin_addr, senderText, sizeof (senderText));

    return acceptDatagram (buffer.data(), (int) numRead, senderText);
}

bool ArtTimecodeReceiver::acceptDatagram (const std::uint8_t* data, int numBytes, const juce::String& senderAddress)
{
    if (data == nullptr || numBytes < packetSize)
        return false;

    std::array<std::uint8_t, packetSize> bytes;
    // Works on a copy of the first 19 bytes only; any trailing bytes are ignored.
    std::copy_n (data, packetSize, bytes.begin());

    if (! std::equal (expectedHeader.begin(), expectedHeader.end(), bytes.begin()))
        return false;

    FrameRate received;

    // If the type byte names no known rate, the rate and drop flag from the last good packet stay
    // in force.
    if (frameRateFromRateCode (bytes[typeOffset], received))
    {
        rate = received.fps;
        dropFrame = received.dropFrame;
    }

    lastFrameTime.store (TimeSource::millisecondCounter());

    // The bytes are read from hours down to frames, because the packet stores frames first.
    const Timecode label { bytes[framesOffset + 3], bytes[framesOffset + 2], bytes[framesOffset + 1], bytes[framesOffset] };
    // The rate is truncated to an integer, so the frame count and position use whole frames per
    // second.
    const int nominalFps = (int) rate;

    frameCount = frameCountOf (label, nominalFps);
    positionMs = millisecondsOf (label, { nominalFps, dropFrame });

    logPacket (label, senderAddress);
    return true;
}

void ArtTimecodeReceiver::logPacket (Timecode label, const juce::String& senderAddress)
{
    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    if (top == nullptr)
        return;

    pendingLogEntries.add (std::make_unique<LogRecord> (LogRecord::exactTimeOf (TimeSource::millisecondCounter(), true),
                                                        formatLogTime (TimeSource::wallClockMs()).c_str(),
                                                        "In",
                                                        owner->getModuleName(),
                                                        "Art-Net",
                                                        senderAddress,
                                                        formatTimecode (label).c_str(),
                                                        juce::String ((int) rate),
                                                        formatDropFlag (dropFrame)));

    // Also retries any records that an earlier busy log left waiting.
    CodecLog::offerPending (pendingLogEntries, *top);
}
