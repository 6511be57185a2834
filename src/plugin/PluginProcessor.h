#pragma once

#include <atomic>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DawLinkDatagram.h"
#include "core/Timecode.h"
#include "plugin/DawLinkSender.h"

// The MVDAWReader plug-in's processor: no audio work (its output is
// silence); once per block it turns the host's transport position, with the
// chosen rate and optional offset, into a timecode frame count and, while
// the host plays, sends it to the application as a DAW-link datagram. Once a
// second it announces its identifier and name. MIDI notes 0-3 set the
// offset; the settings are saved with the host project.
//
// Threads: the host's audio thread runs processBlock; its message thread
// runs the announcement timer, the editor and state saving and restoring.
// Every value both touch is a single atomic.
class MVDAWReaderAudioProcessor : public juce::AudioProcessor,
                                  private juce::Timer
{
public:
    static constexpr const char* defaultName = "ORV DAW Reader";
    static constexpr int announcementPeriodMs = 1000;
    static constexpr int largestOffsetMs = 86'400'000;

    // The port is the DAW link's; tests pass one of their own.
    explicit MVDAWReaderAudioProcessor (int destinationPort = DawLinkDatagram::port);
    ~MVDAWReaderAudioProcessor() override;

    const juce::String getName() const override { return "MV DAW Reader"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Message thread: the editor's settings. Each takes effect with the next block.
    void setOffsetEnabled (bool enabled) noexcept { offsetenabled = enabled; }
    bool isOffsetEnabled() const noexcept { return offsetenabled; }
    // Bounded to a day either way: positions and offsets are summed in int.
    void setOffset (int ms) noexcept;
    int getOffset() const noexcept { return offset; }
    // 24, 25 or 30, with 29.97 drop-frame as 30 with the flag; other rates are refused.
    void setRate (FrameRate rate) noexcept;
    FrameRate getRate() const noexcept { return { fps.load(), fps2997.load() }; }
    double getRateValue() const noexcept { return rateValue; }
    void setClockMode (int mode) noexcept { clockMode = mode; }
    int getClockMode() const noexcept { return clockMode; }
    void setInstanceName (const juce::String& newName);
    const juce::String& getInstanceName() const noexcept { return name; }
    int getOffsetMsf() const noexcept { return offsetmsf; }
    int getFpsVal() const noexcept { return fpsVal; }

    // What the editor shows.
    int getHostPositionMs() const noexcept { return hostPosition; }
    bool isHostPlaying() const noexcept { return playing; }
    bool wasStateRestored() const noexcept { return stateRestored; }

    int getInstanceId() const noexcept { return DawLinkDatagram::instanceIdOf (idHigh, idLow); }
    DawLinkDatagram::IdentificationBuffer getIdentificationDatagram() const noexcept;

    // Sends the identification datagram, as the timer does every second.
    void announce() const noexcept;

private:
    void timerCallback() override { announce(); }
    void applyRemoteControl (const juce::MidiMessage& note) noexcept;
    // The block's position in seconds and whether the host plays, carrying
    // the last position on through blocks that bring none.
    std::pair<double, bool> positionOfBlock (int numSamples) noexcept;

    std::atomic<bool> offsetenabled { false };
    std::atomic<int> offsetval { 0 };
    std::atomic<int> offset { 0 };
    int offsetmsf = 0;
    std::atomic<bool> fps2997 { false };
    std::atomic<int> fps { 24 };
    int fpsVal = 24;
    std::atomic<double> rateValue { 24.0 };
    int clockMode = 0;
    juce::String name { defaultName };
    std::atomic<int> hostPosition { 0 };
    int lastFrameCount = 0;
    std::atomic<bool> playing { false };
    std::atomic<bool> stateRestored { false };

    // Hosts that report the transport only when it changes (LV2 through
    // JUCE's wrapper) leave blocks without a position: the last one carries on.
    std::atomic<double> sampleRate { 0.0 };
    bool knownPosition = false;
    bool knownPlaying = false;
    double nextBlockSeconds = 0.0;

    DawLinkSender sender;
    // Hosts may restore the name on their own thread while the plug-in's
    // message thread announces it: the buffer is only touched under this lock.
    mutable juce::SpinLock identificationLock;
    DawLinkDatagram::IdentificationBuffer identification {};
    DawLinkDatagram::TimecodeBuffer timecode {};
    juce::Random random;
    int idHigh = 0;
    int idLow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MVDAWReaderAudioProcessor)
};
