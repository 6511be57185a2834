#pragma once

#include <atomic>

#include <juce_audio_devices/juce_audio_devices.h>

#include "codecs/artnet/ArtTimecodeSender.h"
#include "codecs/CodecOwner.h"
#include "codecs/ltc/LtcSender.h"
#include "codecs/mtc/MtcSender.h"
#include "core/FollowPoint.h"
#include "core/SenderFields.h"
#include "core/TimeSource.h"
#include "engines/OutputHost.h"
#include "engines/SenderClock.h"

// An output with no widgets: follows the live input of its highest-priority
// routing, adds its offset and re-sends the time on its own frame grid from
// its own sender thread through the codec of its output mode. It reads time
// only from the clock it is handed, so a test drives it with a TestClock.
// Every operation runs on the message thread unless it says otherwise.
class SenderEngine : public CodecOwner,
                     private juce::Thread
{
public:
    static constexpr int noInput = 10;

    enum OutputMode
    {
        smpte = 0,
        midi = 1,
        artNet = 2,
        none = 3,
        ext = 4
    };

    // Why a running output was placed on a new time; the diagnostic log names it.
    enum class Relocation
    {
        inputJump,   // the followed input jumped or locked again
        inputChange, // another input leads now
        drift,       // the input ran beyond the bounds the output follows it within
        lateWake,    // the sender thread woke too late to catch up
        operatorEdit // a rate, mode or offset the operator changed
    };

    static const char* describe (Relocation cause) noexcept;

    struct OffsetParts
    {
        int hours = 0, minutes = 0, seconds = 0, subSecondMs = 0;
    };

    // What a view shows of the engine; told on the message thread after the
    // state changed.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void outputStarted() {}
        virtual void outputStopped() {}
        virtual void holdingChanged() {}
        // The output was placed on a new time.
        virtual void positionChanged() {}
        virtual void rateChanged() {}
    };

    // Any of the three may be null: an output outside a workspace logs
    // nothing (`logSink`) and follows nothing (`host`); without `devices`
    // there is no LTC output.
    SenderEngine (TimeSource::Clock& time, const juce::String& name, LogHost* logSink, OutputHost* host, juce::AudioDeviceManager* devices);
    ~SenderEngine() override;

    void setListener (Listener* listenerToUse) noexcept { listener = listenerToUse; }

    // CodecOwner: the codecs' records carry this output's name.
    LogHost* getLogHost() override { return logSink; }
    juce::String getModuleName() const override { return name; }

    // Routing rules, by the priority of the routing they come through (0 leads).
    // Push: an output not following a higher priority jumps to the input's time.
    void pushInput (int priority, int timeMs, Relocation cause = Relocation::inputJump);
    // Start: the output starts following at this priority unless a higher one leads.
    void startInput (int priority);
    // Release: an output that followed at this priority or lower chooses again.
    void releaseInput (int priority);
    // The highest-priority live input leads; with none, the output holds
    // (keep running) or stops.
    void chooseActiveInput();
    // Follow: while this output runs on the input of this priority, it takes
    // the input's speed and phase; a point too far from where the output
    // runs places it again (drift beyond bounds).
    void followInput (int priority, const FollowPoint& point);
    void syncToInput (int timeMs, Relocation cause = Relocation::inputJump);
    // Places the output again on where it is now, after the grid changed.
    void resyncToCurrentTime();

    // Logs the late wakes the sender thread passed labels over in; the
    // thread itself never writes a log. Called with the log flushes.
    void reportLateWakes();

    // Any thread: an Ext output with HTTP on queues a start (1) or stop (0)
    // or frame event. Never waits.
    void queueTriggerEvent (int value);

    void setFrameRate (int index);

    // The one place an output mode is switched: by the operator (byUser) or
    // from a document. `none` turns every output off. A click opens
    // `midiChoice`, the MIDI output the operator sees chosen.
    void setOutputMode (int mode, bool byUser, const juce::String& midiChoice = {});

    void setKeepRunning (bool shouldKeepRunning);

    // An entered offset field: an accepted value replaces its part, a refused
    // one leaves the offset as it was. Either way the output is placed again.
    void enterOffsetField (OffsetField field, const juce::String& text, int displayMode);
    void setOffsetMs (int offsetMs);

    // Refused (false) unless plain IPv4 text.
    bool setArtNetDestination (const juce::String& address);
    // Stored; opened at once in MIDI mode.
    void chooseMidiOutput (const juce::String& outputName);
    void setAudioOutputChannel (int channel);

    void rename (const juce::String& newName);

    // Hands the active codec's sent frames to the event log.
    void flushLog();

    bool isRunning() const noexcept { return outputState.load() == outputRunning; }
    bool isHolding() const noexcept { return holding; }
    bool getKeepRunning() const noexcept { return keepRunning; }
    int getActivePriority() const noexcept { return activePriority; }
    juce::int64 getLastInputTime() const noexcept { return lastInputTime; }
    int getOutputMode() const noexcept { return outputMode.load(); }
    int getFrameRateIndex() const noexcept { return frameRateIndex; }
    int getOffsetMs() const noexcept { return offset; }
    OffsetParts getOffsetParts() const noexcept { return offsetParts; }
    juce::String getMidiOutputName() const { return midiOutputName; }
    juce::String getArtNetDestination() const { return artNetDestination; }
    int getAudioOutputChannel() const noexcept { return audioOutputChannel; }
    bool isSenderThreadRunning() const { return isThreadRunning(); }
    SenderClock& getClock() noexcept { return clock; }
    const SenderClock& getClock() const noexcept { return clock; }
    LtcSender& getLtcSender() noexcept { return ltcSender; }
    MtcSender& getMtcSender() noexcept { return mtcSender; }
    ArtTimecodeSender& getArtNetSender() noexcept { return artNetSender; }
    juce::int64 currentTarget() const noexcept;

private:
    static constexpr int outputStopped = 1;
    static constexpr int outputRunning = 2;

    void run() override;
    void stopOutput();
    void setHolding (bool shouldHold);
    void logRelocation (int fromCounter, int toCounter, Relocation cause) const;

    // Read by the message thread and the sender thread.
    TimeSource::Clock& time;
    LogHost* logSink = nullptr;
    OutputHost* host = nullptr;
    // The workspace's, fixed for the engine's life: the sender thread reads them.
    HttpTriggerSettings* const triggers;
    TriggerQueue* const eventQueue;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    Listener* listener = nullptr;
    juce::String name;

    LtcSender ltcSender;
    MtcSender mtcSender;
    ArtTimecodeSender artNetSender;
    bool ltcRegistered = false;

    // Message thread writes; the sender thread reads it for its trigger events.
    std::atomic<int> outputMode { smpte };
    int frameRateIndex = 0;
    int offset = 0;
    OffsetParts offsetParts;
    bool keepRunning = false;
    bool holding = false;
    int activePriority = noInput;
    // Message thread writes, sender thread and views read.
    std::atomic<int> outputState { outputStopped };
    juce::int64 lastInputTime = 0;
    SenderClock clock;
    // Message thread writes, sender thread reads.
    std::atomic<bool> threadRunFlag { false };
    // Sender thread only.
    bool midiPhase = false;

    int audioOutputChannel = 0;
    juce::String midiOutputName;
    juce::String artNetDestination { "127.0.0.1" };

    // The sender thread names its trigger events; renaming swaps the name under this lock.
    juce::SpinLock nameLock;
    juce::String threadName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SenderEngine)
};
