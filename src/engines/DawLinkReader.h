#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

#include "core/Timecode.h"

// The DAW-link reader's engine, with no widgets: the list of plug-in
// instances that announce themselves, which one is followed (by identifier,
// and again by name when an instance comes back with a new identifier), the
// position of the followed instance and when it starts, jumps and stops.
// Time comes from TimeSource, so a test drives it with a TestClock. Message
// thread only.
class DawLinkReader
{
public:
    // No plug-in can draw this identifier (they fit in 14 bits).
    static constexpr int noInstance = 321321321;
    // Instances announce themselves every second; one silent for this long is gone.
    static constexpr std::uint32_t forgetAfterMs = 3200;
    // Timecode comes at least once per frame while the host plays; this much
    // silence means it stopped. Six 16 ms ageing passes.
    static constexpr std::uint32_t stopAfterSilenceMs = 96;
    // An instance that missed an announcement may have been replaced by one
    // of the same name (a reopened project draws new identifiers).
    static constexpr std::uint32_t missedAnnouncementMs = 1500;
    // Far more instances than the sessions on one machine run; identifiers
    // made up by the thousand cannot grow the list, or the box that shows it,
    // past this.
    static constexpr int maximumInstances = 64;

    struct Instance
    {
        int id = 0;
        juce::String name;
        std::uint32_t lastSeenMs = 0;
    };

    // What one call changed; the module shows it and tells its routings.
    struct Outcome
    {
        bool accepted = false;         // a timecode datagram of the followed instance
        bool jumped = false;           // its label is not the one after the previous
        bool started = false;          // stopped to running
        bool stopped = false;          // running to stopped
        bool instancesChanged = false; // entries added, removed or renamed
        bool selectionChanged = false; // another instance is followed, or its name changed
    };

    // Every datagram read (any size); judged on the bytes that arrived and
    // on when they reached the machine (millisecond counter), so that a
    // backlog read late is not taken for silence. Without an arrival time it
    // arrived now.
    Outcome handleDatagram (const std::uint8_t* data, int size, std::uint32_t arrivedAtMs);
    Outcome handleDatagram (const std::uint8_t* data, int size);

    // Called about every 16 ms: forgets silent instances, stops on silence.
    Outcome age();

    // The operator's choice; noInstance follows nothing. The selection text
    // becomes the instance's name.
    void select (int instanceId);

    // A document's saved choice: nothing is followed until an instance with
    // exactly this name announces itself.
    void selectByName (const juce::String& name);

    int getSelectedInstanceId() const noexcept { return selectedInstanceId; }
    const juce::String& getSelectionText() const noexcept { return selectionText; }
    const std::vector<Instance>& getInstances() const noexcept { return instances; }

    int inputState = 1; // 1 stopped, 2 running
    int inputTimeMs = 0;
    int frameCount = 0;
    Timecode label;
    FrameRate rate { 30, false };

private:
    void takeTimecode (Timecode timecode, FrameRate timecodeRate, std::uint32_t arrivedAtMs, Outcome& outcome);
    void takeIdentification (int id, const juce::String& name, Outcome& outcome);
    void stopOnSilence (std::uint32_t nowMs, Outcome& outcome);
    Instance* find (int id) noexcept;
    bool mayFollowByName (int id, const juce::String& name, std::uint32_t now) noexcept;
    void forgetLongestSilent (std::uint32_t now);

    std::vector<Instance> instances;
    int selectedInstanceId = noInstance;
    juce::String selectionText;
    std::uint32_t lastTimecodeMs = 0;
};
