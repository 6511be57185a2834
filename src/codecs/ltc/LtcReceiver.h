#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/RealtimeMailbox.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Decodes SMPTE linear timecode from one channel of the audio input device
// and publishes each frame's rate, drop-frame flag, frame count and position
// through atomics that the receiver module polls. It is a component only so
// that it can find its receiver module and the main component for its log
// records; it is never shown.
class LtcReceiver : public juce::AudioIODeviceCallback,
                    public juce::Component,
                    private juce::Timer
{
public:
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
    // records at the end of pendingLogEntries. Runs on a short timer of its own.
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
    void processSample (float sample) noexcept;
    void classifyHalfCycle (int n) noexcept;
    void addBit (unsigned char bit) noexcept;
    bool registerBit (int n) const noexcept;
    int registerField (int firstBit, int bitCount) const noexcept;
    std::unique_ptr<LogRecord> makeLogRecord (const PostedFrame& frame);

    // The half-cycle state, the register, the thresholds and the counters
    // belong to the audio thread alone.
    bool halfBitPending = false;
    int samplesSinceCrossing = 0;
    // Frames, seconds, minutes, hours of the last decoded frame.
    std::array<std::uint8_t, 4> decoded {};
    double positivePeak = 0.0;
    double negativePeak = 0.0;
    // The last 80 bits received: bit n in byte n / 8 at bit n % 8; the newest enters at bit 79.
    std::array<std::uint8_t, 10> shiftRegister {};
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

private:
    // Written at device start, read by the message thread when it names the channel.
    std::vector<juce::String> activeInputNames;
    // Written at device start, read by the audio thread.
    double sampleRate = 0.0;
    int samplesSinceFrame = 0;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcReceiver)
};
