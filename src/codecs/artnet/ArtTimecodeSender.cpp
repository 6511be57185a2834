#include "ArtTimecodeSender.h"

#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

#include "codecs/CodecLog.h"
#include "core/TimeSource.h"

namespace
{
// "Art-Net\0", OpTimeCode 0x9700 little-endian, protocol version 14, two
// fillers, then frames, seconds, minutes, hours and the type; a new sender
// says 00:00:00.00 at 30 fps until its first frame.
constexpr std::array<std::uint8_t, ArtTimecodeSender::packetSize> initialPacket {
    'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0, 14, 0, 0, 0, 0, 0, 0, 3
};

constexpr int framesOffset = 14;
constexpr int typeOffset = 18;
} // namespace

ArtTimecodeSender::ArtTimecodeSender()
    : createdTime (TimeSource::millisecondCounter())
    , socket (std::make_unique<juce::DatagramSocket> (true))
    , packet (initialPacket)
{
    juce::Logger::writeToLog ("func_2201");
    setDestination (destination);
}

ArtTimecodeSender::~ArtTimecodeSender() = default;

void ArtTimecodeSender::setDestination (const juce::String& hostOrAddress)
{
    destination = hostOrAddress;

    // Too long to be a host name: the sender thread sees an empty text,
    // which resolves to nothing, so nothing is sent.
    const auto* utf8 = hostOrAddress.toRawUTF8();
    const auto length = std::strlen (utf8);
    const auto* text = length <= (size_t) maxDestinationLength ? utf8 : "";

    const auto version = destinationVersion.load (std::memory_order_relaxed);
    destinationVersion.store (version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    bool ended = false;
    for (auto& c : destinationText)
    {
        ended = ended || *text == 0;
        c.store (ended ? 0 : *text++, std::memory_order_relaxed);
    }

    destinationVersion.store (version + 2, std::memory_order_release);
}

void ArtTimecodeSender::takeDestination() noexcept
{
    const auto version = destinationVersion.load (std::memory_order_acquire);

    if (version == resolvedVersion || (version & 1) != 0)
        return;

    char host[maxDestinationLength + 1];
    for (size_t i = 0; i < destinationText.size(); ++i)
        host[i] = destinationText[i].load (std::memory_order_relaxed);

    std::atomic_thread_fence (std::memory_order_acquire);

    if (destinationVersion.load (std::memory_order_relaxed) != version)
        return;

    host[maxDestinationLength] = 0;
    resolve (host);
    resolvedVersion = version;
}

void ArtTimecodeSender::resolve (const char* host) noexcept
{
    resolvedOk = false;

    // Nothing to look up (an empty or over-long text): no query may leave.
    if (*host == 0)
        return;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;

    addrinfo* info = nullptr;

    if (getaddrinfo (host, "6454", &hints, &info) != 0)
        return;

    // The socket is IPv4: a name that also has IPv6 addresses must not make
    // every write fail because the IPv6 one came first.
    for (auto* i = info; i != nullptr; i = i->ai_next)
    {
        if (i->ai_family == AF_INET && i->ai_addrlen == sizeof (resolvedAddress))
        {
            std::memcpy (&resolvedAddress, i->ai_addr, sizeof (resolvedAddress));
            resolvedOk = true;
            break;
        }
    }

    freeaddrinfo (info);
}

void ArtTimecodeSender::sendFrame()
{
    if (! running.load())
        return;

    const bool isDropFrame = dropFrame.load();
    const int rateFps = fps.load();
    int counter = frameCounter.load();

    if (isDropFrame)
        counter = skipDroppedLabels (counter);

    if (enabled.load())
    {
        const auto label = splitFrameCount (counter, rateFps);

        packet[framesOffset] = label.frames;
        packet[framesOffset + 1] = label.seconds;
        packet[framesOffset + 2] = label.minutes;
        packet[framesOffset + 3] = label.hours;

        if (rateFps == 24 || rateFps == 25 || rateFps == 30)
            packet[typeOffset] = (std::uint8_t) rateCodeOf ({ rateFps, isDropFrame });

        if (counter >= 0)
        {
            const auto wallClock = TimeSource::wallClockMs();
            const auto handle = socket->getRawSocketHandle();

            if (handle >= 0)
            {
                takeDestination();

                // Never blocks: a full send buffer loses this frame, not the next deadline.
                if (resolvedOk)
                    ::sendto (handle, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*> (&resolvedAddress), sizeof (resolvedAddress));
            }

            sentFrames.post ({ wallClock, TimeSource::millisecondCounter(), label, rateFps, isDropFrame });
        }
    }

    frameCounter.store (counter + 1);
}

void ArtTimecodeSender::flushLog()
{
    CodecLog::flushSent (owner, sentFrames, pendingLogEntries, "Art-Net", destination);
}
