#pragma once

#include <atomic>

#include <juce_core/juce_core.h>

// One HTTP(S) POST through libcurl, bounded in time. The only HTTP client of
// the program: redirects are not followed, only http and https are spoken,
// the answer's body is read and thrown away, and `cancel` ends a request in
// flight within a few tens of milliseconds (shutdown never waits for a slow
// server). Blocking: call it from a thread of its own, never the message
// thread, the audio thread or a sender thread.
namespace HttpPost
{
struct Outcome
{
    bool delivered = false; // a 2xx answer arrived
    int status = 0;         // the HTTP status, 0 when none arrived
    juce::String error;     // why not delivered, in words; empty when delivered
};

// True for an absolute http:// or https:// URL with a host, without
// white space or control characters, of a sane length.
bool isValidAddress (const juce::String& address);

Outcome post (const juce::String& address, const juce::String& contentType, const juce::String& body,
              int timeoutMs, const std::atomic<bool>* cancel = nullptr);
} // namespace HttpPost
