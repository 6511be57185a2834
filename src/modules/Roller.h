#pragma once

#include <cstdint>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "codecs/artnet/ArtTimecodeReceiver.h"
#include "codecs/CodecOwner.h"
#include "codecs/ltc/LtcReceiver.h"
#include "codecs/mtc/MtcReceiver.h"

class ReceiverComponent;

// The receiver module's input engine: it owns the decoders (and names their
// log records after its module), takes
// one frame per tick from the decoder of the current input and decides when
// the incoming timecode has really started, jumped or stopped. It never
// paints; everything runs on the message thread.
class Roller : public juce::Component,
               public CodecOwner
{
public:
    static constexpr int audioMode = 0;
    static constexpr int midiMode = 1;
    static constexpr int networkMode = 2;
    static constexpr int noMode = 3;

    Roller (ReceiverComponent& module, juce::AudioDeviceManager* devices);
    ~Roller() override;

    LogHost* getLogHost() override;
    juce::String getModuleName() const override;

    // One call per module tick. chaseCount is the frame count the module's
    // running position stands at, or -1 while the module is not running.
    void poll (int chaseCount);

    // Connects the decoder of `mode` and disconnects the others (the LTC
    // decoder from the audio device, the Art-Net socket); a mode outside 0-2
    // leaves no input. The MIDI input is attached by the module, which knows
    // the chosen device.
    void setInputMode (int mode);

    // Good frames a pre-roll must count before a lock: 30 for 1.0 s.
    int framesToLock() const noexcept { return preRoll * 100 / 33; }

    juce::AudioDeviceManager* audioDevices = nullptr;
    int lastCount = 0;
    // Tenths of a second.
    int preRoll = 10;
    int afterRoll = 10;
    int mismatchCount = 0;
    // A lock, first or renewed, that the module has not yet taken.
    bool lockedNow = false;
    int goodFrames = 0;
    bool arming = false;
    bool locked = false;
    ArtTimecodeReceiver artNet;
    MtcReceiver mtc;
    LtcReceiver ltc;
    int inputMode = noMode;
    int fps = 24;
    int previousFps = 0;
    bool interrupted = false;
    bool dropFrame = false;
    bool fpsChanged = false;
    int frameCount = 0;
    int positionMs = 0;

private:
    bool takeFrame();
    template <typename Decoder>
    bool takeFrameFrom (Decoder& decoder);
    bool takeNetworkFrame();
    void passLogRecords (LtcReceiver& decoder);
    void passLogRecords (MtcReceiver& decoder);

    std::uint32_t millisecondsSinceLastFrame() const noexcept;
    bool rateIsShowable() const noexcept;
    void showFrame();

    void preRollFrame();
    void chaseFrame (int chaseCount);
    void watchSignal();
    void watchPreRoll();
    void abandonPreRoll();

    ReceiverComponent& module;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Roller)
};
