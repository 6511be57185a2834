#pragma once

#include <array>
#include <atomic>

#include <jack/jack.h>
#include <juce_core/juce_core.h>

// libjack, loaded when first asked for, so that the program runs on machines
// without it. Its error and info messages never reach standard error: they
// are kept here (the last few) for the device to log when it fails.
class JackLibrary
{
public:
    // Null when libjack cannot be loaded. Message thread.
    static JackLibrary* get();

    // The calls the device needs, with libjack's own signatures.
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_xrun_callback) setXrunCallback = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_latency_range) portGetLatencyRange = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;

    // Any thread, never blocks or allocates: a message arriving while another
    // is being stored, or while the list is read, is dropped.
    static void keepMessage (const char* text) noexcept;

    // Message thread: the messages kept since the last call, oldest first.
    static juce::StringArray takeMessages();

    // The port names (jack_get_ports) as a list, freed with libjack's own free.
    juce::StringArray portNames (jack_client_t* client, const char* typePattern, unsigned long flags) const;

private:
    JackLibrary() = default;
    bool load();

    static constexpr size_t maxMessages = 16;
    static constexpr size_t maxMessageLength = 240;

    // Written by whichever thread libjack reports from, read by the message thread.
    static std::array<std::array<char, maxMessageLength>, maxMessages> messages;
    static std::atomic<size_t> messageCount;
    static std::atomic_flag messagesBusy;
};
