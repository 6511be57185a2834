#include "JackAudioIODeviceType.h"

#include "platform/JackAudioIODevice.h"

namespace
{
// Our own client, and the one this scan opens, are no devices to choose.
bool isOwnClient (const juce::String& name)
{
    const juce::String own (JackAudioIODevice::clientName);
    return name == own || (name.startsWith (own + "-") && name.fromFirstOccurrenceOf ("-", false, false).containsOnly ("0123456789"));
}

void addClientsOf (const juce::StringArray& ports, juce::StringArray& clients)
{
    for (const auto& port : ports)
    {
        const auto client = port.upToFirstOccurrenceOf (":", false, false);
        if (! isOwnClient (client))
            clients.addIfNotAlreadyThere (client);
    }
}
} // namespace

JackAudioIODeviceType::JackAudioIODeviceType()
    : juce::AudioIODeviceType ("JACK")
{
}

void JackAudioIODeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();
    scanProblem.clear();

    auto* jack = JackLibrary::get();
    if (jack == nullptr)
    {
        scanProblem = "libjack is not installed";
        return;
    }

    jack_status_t status {};
    if (auto* client = jack->clientOpen (JackAudioIODevice::clientName, JackNoStartServer, &status))
    {
        // Inputs read other clients' outputs; outputs feed their inputs.
        addClientsOf (jack->portNames (client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), inputNames);
        addClientsOf (jack->portNames (client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput), outputNames);
        jack->clientClose (client);
        JackLibrary::takeMessages();
        return;
    }

    // Asking whether a server runs is no failure in itself: what libjack said
    // is kept for the owner to log if the operator chose a JACK device.
    scanProblem = JackAudioIODevice::describe (status);
    if (const auto messages = JackLibrary::takeMessages(); ! messages.isEmpty())
        scanProblem << " (libjack: " << messages.joinIntoString ("; ") << ")";
}

juce::StringArray JackAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioIODeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return juce::jmax (0, (forInput ? inputNames : outputNames).indexOf ("system"));
}

int JackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioIODevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->inputClient) : outputNames.indexOf (jackDevice->outputClient);
    return -1;
}

juce::AudioIODevice* JackAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return nullptr;

    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;

    // A name this scan did not list stays unused, as the framework's devices do.
    return new JackAudioIODevice (*jack,
                                  inputNames.contains (inputDeviceName) ? inputDeviceName : juce::String(),
                                  outputNames.contains (outputDeviceName) ? outputDeviceName : juce::String());
}
