#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "codecs/SentFrame.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"
#include "MidiBlockOutput.h"

// Sends MIDI timecode: every call of sendFrame (every second frame, from the
// sender thread) becomes the eight quarter-frame messages of one cycle, handed
// to the MIDI output as one timed block that the output's background thread
// spreads over the two frames.
class MtcSender
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    // A quarter frame every 1/4 frame: the block's "samples" run at 4 x fps.
    static constexpr int quarterFramesPerFrame = 4;
    static constexpr int piecesPerCycle = 8;
    static constexpr std::uint8_t quarterFrameStatus = 0xF1;
    static constexpr int outputStopTimeoutMs = 5000;

    // The system's MIDI outputs.
    MtcSender();
    explicit MtcSender (std::unique_ptr<MidiBlockOutput::Devices> devicesToUse);
    ~MtcSender();

    // Message thread. Opens the first output called `name` and starts its
    // background thread; the previously open output's thread is stopped first
    // and stays stopped when no output has that name.
    void openOutput (const juce::String& name);

    // Message thread. Stops the open output's background thread (nothing is
    // sent until openOutput runs again).
    void stopOutput();

    // Message thread: the outputs openOutput chooses from, so that the
    // module's list and the opened device come from the same place.
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const { return devices->getAvailableDevices(); }

    // Message thread: replaces where outputs are listed and opened (where no
    // MIDI system exists). An output already open stays open.
    void setDevices (std::unique_ptr<MidiBlockOutput::Devices> devicesToUse) { devices = std::move (devicesToUse); }

    // Sender thread. frameCounter already has drop-frame labels skipped.
    void sendFrame (int frameCounter);

    // Message thread, from the sender module's timer: turns the frames sent
    // since the last call into records and offers them to the event log.
    void flushLog();

    // Message thread.
    const juce::String& getOutputName() const noexcept { return outputName; }

    // Set by the sender module; read by the sender thread.
    std::atomic<int> fps { 30 };
    std::atomic<bool> dropFrame { false };

    // Message thread: an output was opened.
    bool outputOpen = false;

    // Set by the sender module while its output mode is MIDI.
    std::atomic<bool> enabled { false };

    // Message thread only.
    juce::OwnedArray<LogRecord> pendingLogEntries;

    const std::uint32_t createdTime;

private:
    static int pieceSevenRateBits (int fps, bool dropFrame) noexcept;

    // Sender thread only.
    std::array<std::uint8_t, piecesPerCycle> pieceValues { 1, 2, 3, 4, 5, 6, 7, 8 };
    juce::MidiBuffer block;
    Timecode label;

    // Owned on the message thread. The sender thread reaches the output only
    // through activeOutput, and flags outputInUse around every use, so that
    // openOutput can replace the output without the sender thread ever waiting.
    std::unique_ptr<MidiBlockOutput> output;
    std::atomic<MidiBlockOutput*> activeOutput { nullptr }; // message thread writes, sender thread reads
    std::atomic<bool> outputInUse { false };                // sender thread writes, message thread reads

    std::unique_ptr<MidiBlockOutput::Devices> devices;
    juce::String outputName; // message thread

    // Sender thread posts, message thread takes.
    SentFrames sentFrames;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtcSender)
};
