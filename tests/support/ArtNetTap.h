#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/Timecode.h"
#include "support/NetworkNamespace.h"

// Listens for Art-Net timecode on 127.0.0.1:6454 of a private network
// namespace, where nothing but the test's own senders reaches it (the port is
// shared: on the machine's loopback another socket could be handed the
// packets). A thread of its own reads from construction on and stamps each
// packet on the clock the senders schedule by.
class ArtNetTap
{
public:
    struct Arrival
    {
        double at; // TimeSource::highResolutionMs() when read
        Timecode label;
    };

    explicit ArtNetTap (const NetworkNamespace& ns);
    ~ArtNetTap();

    ArtNetTap (const ArtNetTap&) = delete;
    ArtNetTap& operator= (const ArtNetTap&) = delete;

    bool isBound() const noexcept { return bound; }

    // Ends the reading: what arrives later is not kept.
    void stop();

    std::vector<Arrival> arrivals() const;
    int count() const noexcept { return received.load(); }

    // The label of the first packet after the ones already taken, once it arrives.
    std::optional<Timecode> nextLabel (int timeoutMs);

private:
    std::unique_ptr<juce::DatagramSocket> socket;
    bool bound = false;
    std::atomic<bool> done { false };
    std::atomic<int> received { 0 };
    mutable std::mutex lock;
    std::vector<Arrival> kept;
    size_t taken = 0;
    std::thread reader;
};
