#pragma once

#include <cstdint>
#include <optional>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include "codecs/artnet/ArtTimecodeReceiver.h"
#include "codecs/CodecOwner.h"
#include "codecs/ltc/LtcReceiver.h"
#include "codecs/mtc/MtcReceiver.h"
#include "core/FrameDll.h"
#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "engines/ReceiverOutputs.h"
#include "engines/ReceiverStatus.h"
#include "engines/Roller.h"

class LogHost;

// The receiver's timecode, with no widgets: the decoders of its three inputs
// and which one it listens to, the lock (pre-roll, chase, after-roll) and the
// position it runs on between frames on its clock. Its owner ticks it about
// every millisecond; it reads what the chosen decoder published, tells its
// outputs when it starts, jumps and stops and reports what its owner shows.
// The decoders name their log records after it and hand them to its log sink.
// Message thread only.
class ReceiverEngine : public CodecOwner
{
public:
    static constexpr int audioMode = 0;
    static constexpr int midiMode = 1;
    static constexpr int networkMode = 2;
    static constexpr int noMode = 3;

    static constexpr int stopped = 1;
    static constexpr int running = 2;

    // Pre- and post-roll are kept in tenths of a second, from 0.1 s to 10 s.
    static constexpr int defaultRoll = 10;
    static constexpr int shortestRoll = 1;
    static constexpr int longestRoll = 100;

    static bool isAcceptedRoll (int tenths) noexcept { return tenths >= shortestRoll && tenths <= longestRoll; }

    // What one call changed that its owner shows beyond the state below.
    struct Outcome
    {
        bool started = false;
        bool stopped = false;
        // While locked and running, the rate to label, read before the tick's frame.
        std::optional<FrameRate> rateToShow;
    };

    // The LTC decoder listens on `devices` while it is the input; without
    // devices it only decodes what is handed to it.
    ReceiverEngine (TimeSource::Clock& clock, ReceiverOutputs& outputs, const juce::String& name,
                    LogHost* log = nullptr, juce::AudioDeviceManager* devices = nullptr);
    ~ReceiverEngine() override;

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    // Where the input's records go; null drops them.
    LogHost* getLogSink() const noexcept { return log; }
    void setLogSink (LogHost* sink) noexcept { log = sink; }

    // CodecOwner: what the decoders name and hand their records to.
    LogHost* getLogHost() override { return log; }
    juce::String getModuleName() const override { return name; }

    // The decoders: their owner chooses the audio channel, the MIDI device
    // and the network interface on them.
    LtcReceiver& getLtcReceiver() noexcept { return ltc; }
    MtcReceiver& getMtcReceiver() noexcept { return mtc; }
    ArtTimecodeReceiver& getArtNetReceiver() noexcept { return artNet; }

    // A roll outside 0.1-10 s is refused and the previous one kept: a roll of
    // 0 would lock on the second frame and stop between any two frames.
    bool setPreRoll (int tenths) noexcept;
    bool setAfterRoll (int tenths) noexcept;
    int getPreRoll() const noexcept { return roller.preRoll; }
    int getAfterRoll() const noexcept { return roller.afterRoll; }

    // Connects the decoder of `mode` and disconnects the others (the LTC
    // decoder from the audio device, the Art-Net socket); a mode outside 0-2
    // leaves no input. The MIDI input is attached by the owner, which knows
    // the chosen device.
    void setInputMode (int mode);
    int getInputMode() const noexcept { return inputMode; }

    // One tick: reads the chosen decoder, then goes on as below.
    Outcome tick();

    // One tick with what the input published since the last.
    Outcome tick (const InputReading& reading);

    // Stops at once and forgets the lock: the input was switched off, or its
    // audio device is certainly gone rather than dropping out.
    Outcome stopWithoutLock();

    int getInputState() const noexcept { return inputState; }
    bool isRunning() const noexcept { return inputState == running; }
    int getStatus() const noexcept { return status; }
    // Milliseconds since 00:00:00.000, not wrapped at 24 hours.
    int getPositionMs() const noexcept { return positionMs; }
    int getLockedPositionMs() const noexcept { return lockedPositionMs; }
    int getLockedFrameCount() const noexcept { return lockedFrameCount; }
    // The frame count the running position stands at, at the last rate that was a real one.
    int getRunningFrameCount() const noexcept { return runningFrameCount; }
    FrameRate getRate() const noexcept { return roller.getRate(); }
    const Roller& getRoller() const noexcept { return roller; }
    // The input's speed and phase as the running position follows them: the
    // loop over its frame edges while they agree with the position, frozen
    // through frames the roller has not confirmed and through silence.
    const FrameDll& getPace() const noexcept { return pace; }

private:
    InputReading readInput();
    template <typename Decoder>
    void readDecoder (Decoder& decoder, InputReading& reading);
    void passLogRecords (LtcReceiver& decoder);
    void passLogRecords (MtcReceiver& decoder);

    void apply (const Roller::Outcome& outcome);
    void takeLockedPosition();
    void stopRunning (Outcome& outcome);
    void advancePosition();
    void measureFrame (const InputReading& reading);
    void updateRunningFrameCount();

    TimeSource::Clock& clock;
    ReceiverOutputs& outputs;
    juce::String name;
    LogHost* log = nullptr;
    juce::AudioDeviceManager* audioDevices = nullptr;

    ArtTimecodeReceiver artNet;
    MtcReceiver mtc;
    LtcReceiver ltc;

    Roller roller;
    FrameDll dll;
    FrameDll pace;
    int inputMode = noMode;
    int inputState = stopped;
    int status = ReceiverStatus::stopped;
    int positionMs = 0;
    int lockedFrameCount = 0;
    int lockedPositionMs = 0;
    std::uint32_t lastAdvanceTime = 0;
    int chaseCount = 0;
    int runningFrameCount = 0;
};
