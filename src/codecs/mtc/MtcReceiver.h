#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "codecs/PostedFrames.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Turns MIDI timecode quarter frames from one MIDI input into labels, a rate,
// a frame count and a position, published through atomics for the receiver
// module's engine.
class MtcReceiver : public juce::MidiInputCallback
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    static constexpr std::uint8_t quarterFrameStatus = 0xF1;
    static constexpr int piecesPerCycle = 8;

    MtcReceiver();
    ~MtcReceiver() override;

    // MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    // Message thread. Attaches the input at this index of
    // juce::MidiInput::getAvailableDevices (an index out of range attaches
    // nothing) after releasing the one attached before.
    void attachInput (int deviceIndex);
    void detachInput();

    // Message thread, from the engine once it has seen newFrame: turns the
    // frames completed since the last call into records and offers them to
    // the event log.
    void flushLog();

    // Written by the MIDI input thread; read by the message thread after it
    // sees newFrame (which it clears).
    std::atomic<int> fps { 30 };
    std::atomic<bool> newFrame { false };

    // Message thread.
    juce::String inputName;
    juce::String inputIdentifier;

    std::atomic<bool> dropFrame { false };

    // Message thread only.
    juce::OwnedArray<LogRecord> pendingLogEntries;

    // Millisecond counter at the last complete frame; MIDI thread writes.
    std::atomic<std::int64_t> lastFrameTime { 0 };

    // Message thread.
    std::uint32_t attachTime = 0;

    std::atomic<int> frameCount { 0 };
    std::atomic<int> positionMs { 0 };
    // When the last complete frame began, on the program's clock: its label
    // is the time at which piece 0 of its cycle came, which lies almost two
    // frames before the cycle completes. Negative until a frame completes.
    std::atomic<double> frameBeganMs { -1.0 };

private:
    // MIDI thread: when piece 0 of the cycle being collected came.
    double pieceZeroAtMs = -1.0;

    struct ReceivedFrame
    {
        std::int64_t wallClockMs = 0;
        std::uint32_t millisecondCounter = 0;
        Timecode label;
        int fps = 0;
        bool dropFrame = false;
        char sourceName[96] {}; // UTF-8, cut to fit: the MIDI thread must not allocate
    };

    void releaseInput();

    // A private device manager, so that enabling our input never touches the
    // program's audio device manager.
    juce::AudioDeviceManager midiDevices;

    // MIDI input thread only.
    std::array<int, piecesPerCycle> pieces {};
    std::array<bool, piecesPerCycle> piecesSeen {};

    // MIDI thread posts, message thread takes.
    PostedFrames<ReceivedFrame, 128> receivedFrames;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtcReceiver)
};
