/*
 * Binds a loopback Art-Net socket inside a given network namespace and runs a reader thread that
 * keeps each timecode-sized packet together with the time it was read. The reader thread and the
 * test's calls share kept and taken under lock, while received is atomic so count needs no lock.
 * The thread must end before the socket is destroyed, which the destructor ensures through stop.
 */
#include "ArtNetTap.h"

#include "codecs/artnet/ArtTimecodeSender.h"
#include "core/TimeSource.h"
#include "platform/SocketOptions.h"
#include "support/Wait.h"

ArtNetTap::ArtNetTap (const NetworkNamespace& ns)
{
    {
        // A socket belongs to the namespace of the thread that makes it.
        NetworkNamespace::Scope inside (ns);
        socket = std::make_unique<juce::DatagramSocket> (false);
        allowPortSharing (*socket);
        // bound stays false if the namespace could not be entered, and then no reader thread
        // starts.
        bound = inside.entered() && socket->bindToPort (ArtTimecodeSender::port, "127.0.0.1");
    }

    if (! bound)
        return;

    reader = std::thread ([this]
                          {
                              std::uint8_t buffer[64];
                              while (! done)
                              {
                                  // The 20 ms wait lets the loop notice done soon after stop is
                                  // called.
                                  if (socket->waitUntilReady (true, 20) != 1)
                                      continue;
                                  const auto n = socket->read (buffer, (int) sizeof (buffer), false);
                                  const auto at = TimeSource::highResolutionMs();
                                  // Reads of any other length, failed ones included, are dropped.
                                  if (n != ArtTimecodeSender::packetSize)
                                      continue;
                                  const std::scoped_lock l (lock);
                                  kept.push_back ({ at, { buffer[17], buffer[16], buffer[15], buffer[14] } });
                                  ++received;
                              } });
}

ArtNetTap::~ArtNetTap()
{
    stop();
}

void ArtNetTap::stop()
{
    done = true;
    if (reader.joinable())
        reader.join();
}

std::vector<ArtNetTap::Arrival> ArtNetTap::arrivals() const
{
    const std::scoped_lock l (lock);
    return kept;
}

std::optional<Timecode> ArtNetTap::nextLabel (int timeoutMs)
{
    // Returns nothing on timeout without consuming anything; taken advances only when a label is
    // returned.
    if (! waitUntil ([this]
                     { const std::scoped_lock l (lock);
                       return kept.size() > taken; },
                     timeoutMs, 5))
        return std::nullopt;

    const std::scoped_lock l (lock);
    return kept[taken++].label;
}
