#pragma once

#include <string>

// The whole test process runs in a network namespace of its own (set up by
// its main before any thread starts), so that the plug-ins it loads, and
// every thread they start, send to a 127.0.0.1:5300 nobody else shares.
namespace PrivateNetwork
{
bool enter();
bool entered();
const std::string& whyNot();
} // namespace PrivateNetwork
