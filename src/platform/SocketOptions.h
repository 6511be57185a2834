#pragma once

#include <juce_core/juce_core.h>

// Lets several sockets (other programs, other instances) share one UDP port.
// Set before and after binding: the framework's bind may reset options.
bool allowPortSharing (juce::DatagramSocket& socket) noexcept;

// How long ago, in milliseconds, the datagram last read from `socket` reached
// the machine, by the kernel's own stamp; 0 when the kernel gives none. Both
// readings are the kernel's wall clock, so only their difference is used.
double receivedAgeMs (juce::DatagramSocket& socket) noexcept;
