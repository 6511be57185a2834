/*
 * Gives the MTC tests a fake MIDI output layer. RecordingMidiDevices reports the device list held
 * in a shared MidiBench; each openDevice call makes a fresh MidiBench::Output record, appends it
 * to bench->opened and returns a RecordingMidiOutput that writes into it. Each block the sender
 * hands over is copied into a MidiBench::Block and appended under the record's mutex. Both sides
 * hold the record by shared_ptr, so a test can still read the blocks and the running and destroyed
 * flags after the output object is gone.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "codecs/mtc/MidiBlockOutput.h"

// Stands in for the system's MIDI outputs: lists the devices a test chooses
// and records every timed block the MTC sender hands to an opened one.
struct MidiBench
{
    struct Block
    {
        std::vector<std::vector<std::uint8_t>> messages;
        // Sample offset of each message within the block, in step with messages; dueMs turns one
        // into a time, e.g. start 1000 and position 480 at 48000 samples per second give 1010 ms.
        std::vector<int> samplePositions;
        double start = 0;
        double samplesPerSecond = 0;

        // When message k is due on the millisecond counter.
        double dueMs (size_t k) const { return start + samplePositions[k] * 1000.0 / samplesPerSecond; }

        std::vector<std::uint8_t> bytes() const
        {
            std::vector<std::uint8_t> all;
            for (auto& m : messages)
                all.insert (all.end(), m.begin(), m.end());
            return all;
        }
    };

    struct Output
    {
        juce::String identifier;
        std::atomic<bool> running { false };
        std::atomic<bool> destroyed { false };
        std::mutex lock;
        std::vector<Block> blocks;

        // Locks the same mutex that sendBlockOfMessages appends under, so a count taken while
        // blocks arrive reads a whole vector.
        size_t blockCount()
        {
            std::lock_guard<std::mutex> l (lock);
            return blocks.size();
        }
    };

    juce::Array<juce::MidiDeviceInfo> devices;
    std::vector<std::shared_ptr<Output>> opened; // in the order they were opened
};

class RecordingMidiOutput final : public MidiBlockOutput
{
public:
    explicit RecordingMidiOutput (std::shared_ptr<MidiBench::Output> recordTo)
        : record (std::move (recordTo))
    {
    }

    // Clears running as well as setting destroyed, so through the record a test can tell a deleted
    // output from one that was only stopped.
    ~RecordingMidiOutput() override
    {
        record->running = false;
        record->destroyed = true;
    }

    void startBackgroundThread() override { record->running = true; }
    void stopBackgroundThread() override { record->running = false; }
    bool isBackgroundThreadRunning() const override { return record->running; }

    void sendBlockOfMessages (const juce::MidiBuffer& block, double start, double samplesPerSecond) override
    {
        MidiBench::Block b;
        for (const auto metadata : block)
        {
            b.messages.emplace_back (metadata.data, metadata.data + metadata.numBytes);
            b.samplePositions.push_back (metadata.samplePosition);
        }
        b.start = start;
        b.samplesPerSecond = samplesPerSecond;

        ++handedOver; // touches this object, so use after deletion shows under the address sanitizer
        std::lock_guard<std::mutex> l (record->lock);
        record->blocks.push_back (std::move (b));
    }

private:
    std::shared_ptr<MidiBench::Output> record;
    int handedOver = 0;
};

class RecordingMidiDevices final : public MidiBlockOutput::Devices
{
public:
    explicit RecordingMidiDevices (std::shared_ptr<MidiBench> benchToUse)
        : bench (std::move (benchToUse))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const override { return bench->devices; }

    std::unique_ptr<MidiBlockOutput> openDevice (const juce::String& identifier) const override
    {
        // Every call makes a new record, even for an identifier already opened, so reopening shows
        // as a further entry in opened.
        auto record = std::make_shared<MidiBench::Output>();
        record->identifier = identifier;
        bench->opened.push_back (record);
        return std::make_unique<RecordingMidiOutput> (record);
    }

private:
    std::shared_ptr<MidiBench> bench;
};
