#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <netinet/in.h>

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "codecs/SentFrame.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Sends one Art-Net ArtTimeCode packet per frame to a configurable host,
// driven by the sender module's sender thread.
class ArtTimecodeSender
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    static constexpr int port = 6454;
    static constexpr int packetSize = 19;

    // Longest host text the sender thread can see (a DNS name has at most 253).
    static constexpr int maxDestinationLength = 255;

    ArtTimecodeSender();
    ~ArtTimecodeSender();

    // Sender thread, once per frame, after frameCounter was set. Acts only
    // while running and sends only while also enabled; a negative counter is
    // never sent.
    void sendFrame();

    // Message thread: the host name or address packets go to (port 6454).
    // The sender thread picks the new text up at its next frame without
    // waiting and resolves it once; the result is reused until it changes.
    void setDestination (const juce::String& hostOrAddress);
    const juce::String& getDestination() const noexcept { return destination; }

    // Message thread, from the sender module's timer: turns the frames sent
    // since the last call into records and offers them to the event log.
    void flushLog();

    // The packet as the last sendFrame left it. Sender thread (or a test
    // that drives sendFrame itself).
    const std::array<std::uint8_t, packetSize>& getPacket() const noexcept { return packet; }

    // Set by the sender module, read by the sender thread.
    std::atomic<bool> dropFrame { false };
    std::atomic<int> fps { 24 };

    // The sender module's counter for the frame being sent; sendFrame skips
    // dropped labels in it and advances it by one.
    std::atomic<int> frameCounter { 0 };

    std::atomic<bool> running { false };
    std::atomic<bool> enabled { false };

    // Message thread only.
    juce::OwnedArray<LogRecord> pendingLogEntries;

    const std::uint32_t createdTime;

private:
    void takeDestination() noexcept;
    void resolve (const char* host) noexcept;

    // Message thread.
    juce::String destination { "127.0.0.1" };

    // The destination as the sender thread reads it: a sequence-numbered copy
    // (odd while the message thread rewrites it). A read that overlaps a
    // rewrite is discarded and retried at the next frame.
    std::array<std::atomic<char>, maxDestinationLength + 1> destinationText {};
    std::atomic<std::uint32_t> destinationVersion { 0 };

    // Sender thread only: the last resolution and the text version it belongs to.
    std::uint32_t resolvedVersion = 1;
    bool resolvedOk = false;
    sockaddr_in resolvedAddress {};

    std::unique_ptr<juce::DatagramSocket> socket;
    std::array<std::uint8_t, packetSize> packet;

    // Sender thread posts, message thread takes.
    SentFrames sentFrames;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtTimecodeSender)
};
