#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "platform/JackLibrary.h"

// One JACK client, named "Mirevo" in every patchbay, whose ports feed and
// are fed by the channels of one other client (usually "system").
//
// When the server dies, libjack only tells the client: the device marks
// itself dead (it then reports itself neither open nor playing) and closes
// the client on the message thread when it is closed or deleted. libjack
// keeps the dead server's shared memory until every client of the process
// is closed, so only a properly closed client lets a later open reach a
// restarted server.
class JackAudioIODevice : public juce::AudioIODevice
{
public:
    static constexpr const char* clientName = "Mirevo";

    JackAudioIODevice (JackLibrary& library, const juce::String& inputClient, const juce::String& outputClient);
    ~JackAudioIODevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return bufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened && ! dead.load(); }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr && ! dead.load(); }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load(); }

    // True once the server has gone; the client is closed with the device.
    bool isDead() const noexcept { return dead.load(); }
    // The name the server gave the client ("Mirevo", or "Mirevo-01" beside another).
    juce::String getClientName() const;

    const juce::String inputClient, outputClient;

    // A client open's failure in words.
    static juce::String describe (jack_status_t status);

private:
    static int processCallback (jack_nframes_t frames, void* device);
    static int xrunCallback (void* device);
    static void shutdownCallback (jack_status_t code, const char* reason, void* device);
    void process (jack_nframes_t frames) noexcept;

    // Logs why the device failed, with libjack's own messages, once per
    // distinct failure: a retry that fails the same way adds nothing.
    void reportFailure (const juce::String& error);

    JackLibrary& jack;
    jack_client_t* client = nullptr;
    juce::String lastError;
    double sampleRate = 0.0;
    int bufferSize = 0;

    // The other client's ports our ports connect to, and our own, one per channel.
    juce::StringArray inputSources, outputDestinations;
    std::vector<jack_port_t*> inputPorts, outputPorts;

    // Written on the message thread only while the client is inactive; read
    // by the process callback while it is active.
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<int> activeInputIndices, activeOutputIndices;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;

    bool opened = false;
    bool active = false;

    // Set by the message thread (start/stop), read by the process callback.
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    // Set by the process callback while it uses the callback, so that stop()
    // knows when the old one is out of use.
    std::atomic<bool> processing { false };
    // Set by libjack's thread when the server goes; read by every thread.
    std::atomic<bool> dead { false };
    std::atomic<int> xruns { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODevice)
};
