#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/CodecOwner.h"
#include "codecs/RealtimeMailbox.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Renders SMPTE linear timecode on one channel of the audio output device.
// Once started it runs free on the device's sample clock; the wall clock is
// read only when the sender module relocates it.
class LtcSender : public juce::AudioIODeviceCallback,
                  private juce::Timer
{
public:
    // Message thread: the module this codec serves names its records and takes them.
    void setOwner (CodecOwner* newOwner) noexcept { owner = newOwner; }

    LtcSender();
    ~LtcSender() override;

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

    // Message thread: hands the records of rendered frames to the event log,
    // oldest first, until the log refuses one. Never waits for a lock.
    void flushLog();

    // Message thread: turns the frames rendered since the last call into log
    // records. Runs on a short timer of its own from the first device start
    // on, and at the start of flushLog.
    void handlePostedFrames();

    // To start or relocate, the sender module writes startTimeMs (wall clock
    // now plus the delay until the frame is due), then frameCounter, then
    // sets resync; the audio thread takes all three at its next sample.

    // Wall-clock ms since the epoch at which frameCounter is due. Message thread writes, audio thread reads.
    std::atomic<std::int64_t> startTimeMs { 0 };
    // Silence to insert before the next frame on a resync, in ms. Audio thread only.
    std::atomic<int> leadMs { 0 };
    // Set by the message thread after startTimeMs and frameCounter; taken and cleared by the audio thread.
    std::atomic<bool> resync { false };

private:
    // Guards sharedLogEntries. Message thread only, and only ever try-locked.
    std::mutex logLock;

public:
    // Nominal rate 24, 25 or 30. Message thread writes, audio thread reads.
    std::atomic<int> fps { 24 };
    // 29.97 drop-frame together with fps 30. Message thread writes, audio thread reads.
    std::atomic<bool> dropFrame { false };
    // Frame count of the frame due at startTimeMs. Message thread writes; the
    // audio thread reads it only when it takes resync, then counts on its own,
    // so its counting can never overwrite a relocation.
    std::atomic<int> frameCounter { 0 };
    // Output enabled. Message thread writes, audio thread reads.
    std::atomic<bool> running { false };

private:
    // The audio thread's own frame count of the next frame to render.
    int renderCounter = 0;
    // Device sample rate. Written at device start, read by the audio thread.
    double sampleRate = 0.0;

public:
    // Index into the device's active output channels. Message thread writes, audio thread reads.
    std::atomic<int> outputChannel { 0 };

private:
    // Names of the active output channels. Written at device start, read by the message thread.
    std::vector<juce::String> activeOutputNames;
    // Output device name followed by " - ". Message thread.
    juce::String deviceLabel;

    struct PostedFrame
    {
        std::int64_t logInstantMs = 0;
        std::uint32_t millisecondCounter = 0;
        int leadMs = 0;
        Timecode label;
        int fps = 0;
        bool dropFrame = false;
    };

    void timerCallback() override;
    void addFrame();
    void resyncToStartTime();
    void emptyQueue() noexcept;
    void compactQueue() noexcept;
    int queuedSamples() const noexcept { return queueEnd - queueHead; }
    float* reserveInQueue (int count);
    void appendToQueue (float value, int count);
    std::unique_ptr<LogRecord> makeLogRecord (const PostedFrame& frame);

    // Records built on the message thread, not yet handed over.
    juce::OwnedArray<LogRecord> stagingLogEntries;
    // Records waiting for flushLog; guarded by logLock.
    juce::OwnedArray<LogRecord> sharedLogEntries;

    // Everything from here to the mailbox belongs to the audio thread.
    int blockFps = 0;
    int framesRendered = 0;
    int encodedCount = 0;
    int samplesThisFrame = 0;
    double patternLength = 0.0;
    // Seconds, frames, minutes, hours of the frame being rendered.
    std::array<int, 4> label {};
    std::array<std::array<int, 4>, 10> bcdTable {};
    // Samples waiting for the device, read from queueHead on: the levels -1,
    // 0 and +1 already at the device's level, so a block is a plain copy.
    // Sized when the device starts; the samples waiting are those from
    // queueHead up to queueEnd.
    std::vector<float> queue;
    int queueHead = 0;
    int queueEnd = 0;
    std::array<int, 160> halfBitLevels {};
    int lastLevel = -1;
    std::array<int, 80> frameBits {};

    RealtimeMailbox<PostedFrame, 256> postedFrames;
    const std::uint32_t constructionTimeMs;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcSender)
};
