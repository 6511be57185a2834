#pragma once

#include <juce_core/juce_core.h>

// Lets several sockets (other programs, other instances) share one UDP port.
// Set before and after binding: the framework's bind may reset options.
bool allowPortSharing (juce::DatagramSocket& socket) noexcept;
