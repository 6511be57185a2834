/*
 * Gives the LTC codecs readable names for their log records: the current device as its type lists
 * it, and the names of the channels that are switched on.
 */
#include "AudioDeviceNames.h"

namespace AudioDeviceNames
{
juce::String currentDeviceName (juce::AudioDeviceManager& manager, bool input)
{
    auto* type = manager.getCurrentDeviceTypeObject();
    auto* device = manager.getCurrentAudioDevice();

    // Some device types dereference the device they are asked about.
    if (type == nullptr || device == nullptr)
        return {};

    // getIndexOfDevice gives a negative index when the type does not list the device, which the
    // range check below turns into an empty name.
    const auto index = type->getIndexOfDevice (device, input);
    const auto names = type->getDeviceNames (input);

    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

std::vector<juce::String> activeChannelNames (juce::AudioIODevice& device, bool input)
{
    const auto names = input ? device.getInputChannelNames() : device.getOutputChannelNames();
    const auto active = input ? device.getActiveInputChannels() : device.getActiveOutputChannels();

    std::vector<juce::String> result;

    // Position i in the result is the i-th active channel, not device channel i. With channels 0
    // and 2 on, the second name belongs to channel 2.
    for (int i = 0; i < names.size(); ++i)
        if (active[i])
            result.push_back (names[i]);

    return result;
}
} // namespace AudioDeviceNames
