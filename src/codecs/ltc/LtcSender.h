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
#include "core/FrameSchedule.h"
#include "core/LabelJumps.h"
#include "core/SampleClockDll.h"
#include "core/Timecode.h"
#include "log/LogRecord.h"

// Renders SMPTE linear timecode on one channel of the audio output device,
// on the frame schedule of the sender it serves: each frame starts on the
// sample that is played when the schedule says the frame begins. A loop over
// the device's callback times maps the program's clock onto the device's
// sample clock, so a sound card running off the system clock still puts its
// edges where the sender's network outputs put theirs, and frames are as long
// as the followed period makes them, to the sample, without accumulating
// rounding. A relocation while running continues the waveform: the new label
// starts on the running signal's next frame edge, never after silence.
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

    // Message thread, while the device is stopped or `running` is false: the
    // schedule the frames are rendered on (owned by the sender; outlives this).
    void setSchedule (const FrameSchedule* newSchedule) noexcept { schedule.store (newSchedule); }

    // No frame is squeezed or stretched further than this against the
    // period, whether the waveform moves onto a new grid after a relocation
    // or catches up with its schedule (a device that lost samples, a follow
    // that moved the grid): a reader chasing the signal takes an eighth in
    // its stride, where half a frame at once costs it a label.
    static constexpr double shortestFrame = 0.875;
    static constexpr double longestFrame = 1.125;

    // Any thread: the times since the last call that the signal fell further
    // behind or ahead of its schedule than it catches up on, and re-joined it
    // at the label due, with the labels of the last one (`from` the last
    // label rendered before it, `to` the label rendered next), for the log.
    LabelJumps::Taken takeRejoins() noexcept { return rejoins.take(); }

private:
    // Guards sharedLogEntries. Message thread only, and only ever try-locked.
    std::mutex logLock;

public:
    // Nominal rate 24, 25 or 30. Message thread writes, audio thread reads.
    std::atomic<int> fps { 24 };
    // Output enabled. Message thread writes, audio thread reads.
    std::atomic<bool> running { false };

private:
    // Device sample rate and output latency. Written at device start, read by the audio thread.
    double sampleRate = 0.0;
    double outputLatencyMs = 0.0;
    // Message thread writes, audio thread reads.
    std::atomic<const FrameSchedule*> schedule { nullptr };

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
    void addFrame (const FrameSchedule& frames, std::int64_t queueEndPosition);
    void renderFrame (int counter, bool drop, int length, double playsAtMs);
    double edgeOf (std::int64_t index) const noexcept;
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
    FrameSchedule::Cursor cursor;
    SampleClockDll deviceClock;
    // Samples handed to the device before the current block.
    std::int64_t blockPosition = 0;
    // A frame has been rendered since the signal last fell silent.
    bool inStream = false;
    int lastRenderedCounter = 0;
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
    // The audio thread writes, the message thread takes.
    LabelJumps rejoins;
    const std::uint32_t constructionTimeMs;

    CodecOwner* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcSender)
};
