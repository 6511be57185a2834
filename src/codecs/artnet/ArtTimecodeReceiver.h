#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Listens for Art-Net ArtTimeCode packets on UDP port 6454, on one local
// address or on all interfaces, and turns each into a label, rate, frame
// count and position. Used only on the message thread: the receiver module's
// timer polls it.
class ArtTimecodeReceiver
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    static constexpr int port = 6454;
    static constexpr int packetSize = 19;
    static constexpr int headerSize = 10;
    static constexpr const char* allInterfaces = "All / Receive broadcast";

    ArtTimecodeReceiver();
    ~ArtTimecodeReceiver();

    // On: (re)binds a fresh socket to port 6454 on interfaceAddress, or on
    // every interface for allInterfaces, sharing the port with other
    // listeners. Off: shuts the socket down. A failed bind leaves it unbound.
    void listen (bool on);

    // Reads at most one waiting datagram, without blocking. True when it was
    // an ArtTimeCode packet and has been published.
    bool poll();

    // What poll does with the bytes it read: numBytes is what arrived (a
    // longer datagram counts as its first 19 bytes). True when accepted.
    bool acceptDatagram (const std::uint8_t* data, int numBytes, const juce::String& senderAddress);

    bool isListening() const noexcept;

    // Message thread; published by an accepted packet.
    double rate = 0;
    bool dropFrame = false;

    juce::OwnedArray<LogRecord> pendingLogEntries;

    // Millisecond counter at the last accepted packet.
    std::atomic<std::int64_t> lastFrameTime { 0 };
    // How long before it was read the packet last polled reached the
    // machine: the instant the source sent its frame, give or take the wire.
    double lastArrivalAgeMs = 0.0;

    // A local IPv4 address, or allInterfaces. Takes effect at the next listen (true).
    juce::String interfaceAddress { "127.0.0.1" };

    int frameCount = 0;
    int positionMs = 0;

private:
    void setReusePort() noexcept;
    void logPacket (Timecode label, const juce::String& senderAddress);

    std::unique_ptr<juce::DatagramSocket> socket;
    std::array<std::uint8_t, packetSize> buffer {};

    static constexpr std::array<std::uint8_t, headerSize> expectedHeader { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97 };

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtTimecodeReceiver)
};
