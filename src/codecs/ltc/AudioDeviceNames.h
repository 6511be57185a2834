#pragma once

#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

// How the LTC codecs name the audio device and channel in their log records.
namespace AudioDeviceNames
{
// The name under which the manager's current device type lists the current
// device as an input (or output) device; empty without a device or when the
// type does not list it. Message thread.
juce::String currentDeviceName (juce::AudioDeviceManager& manager, bool input);

// The names of the device's active input (or output) channels, in channel order.
std::vector<juce::String> activeChannelNames (juce::AudioIODevice& device, bool input);
} // namespace AudioDeviceNames
