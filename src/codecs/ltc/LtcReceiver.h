#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "codecs/RealtimeMailbox.h"
#include "core/SampleClockDll.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Decodes SMPTE linear timecode from one channel of the audio input device
// and publishes each frame's rate, drop-frame flag, frame count and position
// through atomics that the receiver module polls.
class LtcReceiver : public juce::AudioIODeviceCallback,
                    private juce::Timer
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    LtcReceiver();
    ~LtcReceiver() override;

    // Audio thread.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    // The thread that starts the device (the message thread), never during a callback.
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // Message thread: turns the frames decoded since the last call into
    // records at the end of pendingLogEntries. Runs on a short timer of its own
    // from the first device start on.
    void handlePostedFrames();

private:
    struct PostedFrame
    {
        std::int64_t wallClockMs = 0;
        std::uint32_t millisecondCounter = 0;
        Timecode label;
        int fps = 0;
        bool dropFrame = false;
        int channelNameIndex = -1;
    };

    void timerCallback() override;
    void decodeBlock (const float* input, int numSamples) noexcept;
    void classifyHalfCycle (std::int64_t at) noexcept;
    void addBit (unsigned char bit, std::int64_t at) noexcept;
    std::unique_ptr<LogRecord> makeLogRecord (const PostedFrame& frame);

    // The half-cycle state, the register, the thresholds and the counters
    // belong to the audio thread alone.
    bool halfBitPending = false;
    // Frames, seconds, minutes, hours of the last decoded frame.
    std::array<std::uint8_t, 4> decoded {};

    // Which run of samples has passed the gate (its peak beyond 0.015 of full
    // scale): only the crossing that ends such a run ends a half-cycle. Below
    // the gate a run is a glitch, and no other peak value matters, so the
    // polarity of the armed run is all that is kept of the peaks.
    enum class Armed
    {
        none,
        positive,
        negative
    };
    Armed armed = Armed::none;

    // The last 80 bits received: bit n of the frame is bit n of `lowBits`
    // for n < 64, bit n - 64 of `syncBits` above; the newest enters at bit 79.
    std::uint64_t lowBits = 0;
    std::uint32_t syncBits = 0;
    int shortMin = 0;
    int shortMax = 0;
    int longMin = 0;

public:
    // Index into the device's active input channels. Message thread writes, audio thread reads.
    std::atomic<int> inputChannel { 0 };

    // Published by the audio thread for every decoded frame, newFrame last, so
    // that a reader who sees newFrame finds this frame's values or newer ones.
    // Read (and newFrame cleared) by the message thread.
    std::atomic<int> frameCount { 0 };
    std::atomic<int> positionMs { 0 };
    std::atomic<bool> newFrame { false };
    // Measured rate; the first frame after silence or a device start measures a small number.
    std::atomic<int> fps { 0 };
    std::atomic<bool> dropFrame { false };
    // When the last decoded frame began, on the program's clock: the instant
    // its first sample was captured, known to the sample through a loop over
    // the device's callback times (a label is decoded only once its frame has
    // passed, so this lies a frame before the decode). Negative until known.
    std::atomic<double> frameBeganMs { -1.0 };

private:
    // Written at device start, read by the message thread when it names the channel.
    std::vector<juce::String> activeInputNames;
    // Written at device start, read by the audio thread.
    double sampleRate = 0.0;
    double inputLatencyMs = 0.0;
    // The device's sample clock against the program's. Audio thread.
    SampleClockDll inputClock;
    // Samples decoded since construction, and where the last crossing and the
    // last frame fell among them: the lengths of the half-cycle and of the
    // frame in progress are differences, so no counter is touched per sample.
    std::int64_t samplesDecoded = 0;
    std::int64_t lastCrossingAt = -1;
    std::int64_t lastFrameAt = -1;
    // Input device name followed by " - ". Message thread.
    juce::String deviceLabel;
    // Which of activeInputNames names the channel being decoded. Audio thread;
    // it travels with each posted frame, so no text is touched on the audio thread.
    int channelNameIndex = -1;

public:
    // Millisecond counter at the last decoded frame. Audio thread writes, message thread reads.
    std::atomic<std::int64_t> lastFrameTime { 0 };

    // Message thread only: records waiting for the event log. The module takes
    // them from the front; those still here are deleted with the receiver.
    juce::OwnedArray<LogRecord> pendingLogEntries;

private:
    // Bits received since the last frame, up to 80: a sync word counts only
    // when a whole frame lies behind it. Audio thread.
    int bitsSinceFrame = 0;

    RealtimeMailbox<PostedFrame, 256> postedFrames;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcReceiver)
};
