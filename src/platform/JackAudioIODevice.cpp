#include "JackAudioIODevice.h"

#include <thread>

juce::String JackAudioIODevice::describe (jack_status_t status)
{
    if ((status & (JackServerFailed | JackServerError)) != 0)
        return "No JACK server is running";
    if ((status & JackVersionError) != 0)
        return "The JACK server speaks another protocol version";
    if ((status & JackNameNotUnique) != 0)
        return "The JACK client name is taken";
    if ((status & JackInitFailure) != 0)
        return "The JACK client could not be initialised";
    return "The JACK client could not be opened";
}

namespace
{
// The other client's audio ports of one direction, in the server's order.
juce::StringArray clientPorts (const JackLibrary& jack, jack_client_t* client, const juce::String& otherClient, unsigned long flags)
{
    juce::StringArray result;
    if (otherClient.isEmpty())
        return result;

    for (const auto& port : jack.portNames (client, JACK_DEFAULT_AUDIO_TYPE, flags))
        if (port.upToFirstOccurrenceOf (":", false, false) == otherClient)
            result.add (port);
    return result;
}

juce::StringArray shortNames (const juce::StringArray& ports)
{
    juce::StringArray names;
    for (const auto& port : ports)
        names.add (port.fromFirstOccurrenceOf (":", false, false));
    return names;
}

// Message thread only: the last failure logged, so that retries stay quiet.
juce::String& lastReportedFailure()
{
    static juce::String text;
    return text;
}
} // namespace

JackAudioIODevice::JackAudioIODevice (JackLibrary& library, const juce::String& inputClientName, const juce::String& outputClientName)
    : juce::AudioIODevice (outputClientName.isNotEmpty() ? outputClientName : inputClientName, "JACK")
    , inputClient (inputClientName)
    , outputClient (outputClientName)
    , jack (library)
{
    // What libjack said before (a scan that found no server) is no failure of this device.
    JackLibrary::takeMessages();

    jack_status_t status {};
    client = jack.clientOpen (clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        lastError = describe (status);
        reportFailure (lastError);
        return;
    }

    sampleRate = (double) jack.getSampleRate (client);
    bufferSize = (int) jack.getBufferSize (client);

    // Our inputs read the other client's outputs (its capture ports) and our
    // outputs feed its inputs (its playback ports).
    inputSources = clientPorts (jack, client, inputClient, JackPortIsOutput);
    outputDestinations = clientPorts (jack, client, outputClient, JackPortIsInput);

    for (int i = 0; i < inputSources.size(); ++i)
        inputPorts.push_back (jack.portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    for (int i = 0; i < outputDestinations.size(); ++i)
        outputPorts.push_back (jack.portRegister (client, ("out_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    // The audio thread only fills these.
    activeInputIndices.reserve (inputPorts.size());
    activeOutputIndices.reserve (outputPorts.size());
    inputBuffers.resize (inputPorts.size() + 1);
    outputBuffers.resize (outputPorts.size() + 1);

    // Callbacks are set while the client is inactive, as libjack requires.
    jack.setProcessCallback (client, &JackAudioIODevice::processCallback, this);
    jack.setXrunCallback (client, &JackAudioIODevice::xrunCallback, this);
    jack.onInfoShutdown (client, &JackAudioIODevice::shutdownCallback, this);
    JackLibrary::takeMessages();
}

JackAudioIODevice::~JackAudioIODevice()
{
    close();

    if (client != nullptr)
    {
        // A dead client is closed too: that frees the dead server's shared
        // memory in this process, so the next client reaches a new server.
        jack.clientClose (client);
        client = nullptr;
    }

    if (dead.load())
        reportFailure ("The JACK server has gone");
}

juce::String JackAudioIODevice::getClientName() const
{
    if (client == nullptr || dead.load())
        return {};
    return juce::String (juce::CharPointer_UTF8 (jack.getClientName (client)));
}

juce::StringArray JackAudioIODevice::getOutputChannelNames()
{
    return shortNames (outputDestinations);
}

juce::StringArray JackAudioIODevice::getInputChannelNames()
{
    return shortNames (inputSources);
}

juce::Array<double> JackAudioIODevice::getAvailableSampleRates()
{
    if (client == nullptr)
        return {};
    return { sampleRate };
}

juce::Array<int> JackAudioIODevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};
    return { bufferSize };
}

juce::String JackAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    close();

    if (client == nullptr)
        return lastError;

    if (dead.load())
    {
        lastError = "The JACK server has gone";
        return lastError;
    }

    lastError.clear();
    activeInputs.clear();
    activeOutputs.clear();
    activeInputIndices.clear();
    activeOutputIndices.clear();

    for (int i = 0; i < (int) inputPorts.size(); ++i)
        if (inputChannels[i] && inputPorts[(size_t) i] != nullptr)
        {
            activeInputs.setBit (i);
            activeInputIndices.push_back (i);
        }
    for (int i = 0; i < (int) outputPorts.size(); ++i)
        if (outputChannels[i] && outputPorts[(size_t) i] != nullptr)
        {
            activeOutputs.setBit (i);
            activeOutputIndices.push_back (i);
        }

    JackLibrary::takeMessages();
    if (jack.activate (client) != 0)
    {
        lastError = "The JACK client could not be activated";
        reportFailure (lastError);
        return lastError;
    }
    active = true;

    // A connection that already exists (or that the operator's patchbay
    // refuses) is no reason to fail: the ports are there to be routed.
    for (const auto i : activeInputIndices)
        jack.connect (client, inputSources[i].toRawUTF8(), jack.portName (inputPorts[(size_t) i]));
    for (const auto i : activeOutputIndices)
        jack.connect (client, jack.portName (outputPorts[(size_t) i]), outputDestinations[i].toRawUTF8());
    JackLibrary::takeMessages();

    opened = true;
    lastReportedFailure().clear();
    return {};
}

void JackAudioIODevice::close()
{
    stop();

    // Deactivating a client whose server has gone would only talk to nobody.
    if (active && client != nullptr && ! dead.load())
        jack.deactivate (client);

    active = false;
    opened = false;
}

void JackAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == callback.load())
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    stop();
    callback.store (newCallback);
}

void JackAudioIODevice::stop()
{
    auto* old = callback.exchange (nullptr);
    if (old == nullptr)
        return;

    // The process callback holds the old callback for at most one period.
    while (processing.load())
        std::this_thread::yield();

    old->audioDeviceStopped();
}

int JackAudioIODevice::getOutputLatencyInSamples()
{
    jack_nframes_t latency = 0;
    if (client != nullptr && ! dead.load())
        for (auto* port : outputPorts)
        {
            jack_latency_range_t range {};
            jack.portGetLatencyRange (port, JackPlaybackLatency, &range);
            latency = std::max (latency, range.max);
        }
    return (int) latency;
}

int JackAudioIODevice::getInputLatencyInSamples()
{
    jack_nframes_t latency = 0;
    if (client != nullptr && ! dead.load())
        for (auto* port : inputPorts)
        {
            jack_latency_range_t range {};
            jack.portGetLatencyRange (port, JackCaptureLatency, &range);
            latency = std::max (latency, range.max);
        }
    // JACK counts from the first sample of the block a callback hands over,
    // so its figure holds the period the block was captured in. A block is
    // handed over once its last sample is in, which is how its readers take
    // it: what is left is the latency in front of the block.
    return std::max (0, (int) latency - bufferSize);
}

int JackAudioIODevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackAudioIODevice*> (device)->process (frames);
    return 0;
}

int JackAudioIODevice::xrunCallback (void* device)
{
    ++static_cast<JackAudioIODevice*> (device)->xruns;
    return 0;
}

void JackAudioIODevice::shutdownCallback (jack_status_t, const char* reason, void* device)
{
    // libjack's thread: only mark the client dead. Closing it here is not
    // allowed; the message thread closes it with the device.
    static_cast<JackAudioIODevice*> (device)->dead.store (true);
    JackLibrary::keepMessage (reason);
}

void JackAudioIODevice::process (jack_nframes_t frames) noexcept
{
    size_t numInputs = 0, numOutputs = 0;
    for (const auto i : activeInputIndices)
        if (auto* buffer = static_cast<const float*> (jack.portGetBuffer (inputPorts[(size_t) i], frames)))
            inputBuffers[numInputs++] = buffer;
    for (const auto i : activeOutputIndices)
        if (auto* buffer = static_cast<float*> (jack.portGetBuffer (outputPorts[(size_t) i], frames)))
            outputBuffers[numOutputs++] = buffer;

    processing.store (true);
    if (auto* current = callback.load(); current != nullptr && numInputs + numOutputs > 0)
    {
        current->audioDeviceIOCallbackWithContext (inputBuffers.data(), (int) numInputs, outputBuffers.data(), (int) numOutputs,
                                                   (int) frames, {});
    }
    else
    {
        for (size_t c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputBuffers[c], (int) frames);
    }
    processing.store (false);
}

void JackAudioIODevice::reportFailure (const juce::String& error)
{
    const auto messages = JackLibrary::takeMessages();
    if (error == lastReportedFailure())
        return;
    lastReportedFailure() = error;

    juce::Logger::writeToLog ("JACK device \"" + getName() + "\" failed: " + error + (messages.isEmpty() ? juce::String() : " (libjack: " + messages.joinIntoString ("; ") + ")"));
}
