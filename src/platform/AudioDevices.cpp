#include "AudioDevices.h"

#include "platform/JackAudioIODeviceType.h"

void AudioDevices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);

    // The framework's JACK type is deleted before it ever loads libjack.
    for (int i = types.size(); --i >= 0;)
        if (types[i]->getTypeName() == "JACK")
            types.remove (i);

    types.add (new JackAudioIODeviceType());
}

juce::String AudioDevices::openSavedOrDefault (int numInputChannels, int numOutputChannels, const juce::XmlElement* savedState)
{
    const auto error = initialise (numInputChannels, numOutputChannels, savedState, true);
    if (savedState == nullptr)
        return error;

    // The manager falls back to the default device without a word when the
    // saved one is missing: compare what opened with what was chosen.
    const auto wantedType = savedState->getStringAttribute ("deviceType");
    const auto wantedName = savedState->getStringAttribute ("audioOutputDeviceName", savedState->getStringAttribute ("audioInputDeviceName"));
    const auto* device = getCurrentAudioDevice();
    if (device != nullptr && (wantedType.isEmpty() || device->getTypeName() == wantedType))
        return error;

    auto line = "Audio device not opened: " + wantedType + " \"" + wantedName + "\"";
    if (error.isNotEmpty())
        line << " (" << error.replace ("\n", " ").trim() << ")";
    if (wantedType == "JACK")
        for (auto* type : getAvailableDeviceTypes())
            if (auto* jack = dynamic_cast<JackAudioIODeviceType*> (type); jack != nullptr && jack->getScanProblem().isNotEmpty())
                line << " (" << jack->getScanProblem() << ")";
    juce::Logger::writeToLog (line);
    return error;
}
