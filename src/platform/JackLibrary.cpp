/*
 * Loads libjack at run time with dlopen, binds every function pointer the device calls, and routes
 * libjack's error and info output into a fixed static store instead of standard error. get() tries
 * the load once and hands out the same pointer, or null, ever after. keepMessage may run on any
 * thread and gives up rather than wait for the busy flag; takeMessages, on the message thread,
 * waits for it, copies the kept messages and empties the store. portNames turns jack_get_ports'
 * null-terminated array into a StringArray.
 */
#include "JackLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <thread>

// Slots fill from index 0; messageCount says how many hold a message, each at most
// maxMessageLength - 1 characters plus its terminator.
std::array<std::array<char, JackLibrary::maxMessageLength>, JackLibrary::maxMessages> JackLibrary::messages {};
std::atomic<size_t> JackLibrary::messageCount { 0 };
// Held while a slot is written or the store is read, so a writer and the reader never touch the
// slots together.
std::atomic_flag JackLibrary::messagesBusy = ATOMIC_FLAG_INIT;

namespace
{
// Casts dlsym's result to the member's own pointer type; a missing symbol gives false, which makes
// load() give up.
template <typename Function>
bool bind (void* handle, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (::dlsym (handle, name));
    return function != nullptr;
}
} // namespace

JackLibrary* JackLibrary::get()
{
    // The lambda runs only once, so a failed load is not retried and every later call returns
    // null.
    static JackLibrary* const library = []() -> JackLibrary*
    {
        static JackLibrary instance;
        return instance.load() ? &instance : nullptr;
    }();
    return library;
}

bool JackLibrary::load()
{
    // The versioned name first, then the plain one; RTLD_NOW resolves all symbols here and
    // RTLD_LOCAL keeps them out of global lookup.
    void* handle = ::dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        handle = ::dlopen ("libjack.so", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;

    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;

    // The && chain stops at the first symbol that is missing, and any miss makes the whole library
    // unusable.
    const bool complete = bind (handle, setErrorFunction, "jack_set_error_function") && bind (handle, setInfoFunction, "jack_set_info_function") && bind (handle, clientOpen, "jack_client_open") && bind (handle, clientClose, "jack_client_close") && bind (handle, getClientName, "jack_get_client_name") && bind (handle, activate, "jack_activate") && bind (handle, deactivate, "jack_deactivate") && bind (handle, getBufferSize, "jack_get_buffer_size") && bind (handle, getSampleRate, "jack_get_sample_rate") && bind (handle, onInfoShutdown, "jack_on_info_shutdown") && bind (handle, setProcessCallback, "jack_set_process_callback") && bind (handle, setXrunCallback, "jack_set_xrun_callback") && bind (handle, portRegister, "jack_port_register") && bind (handle, portGetBuffer, "jack_port_get_buffer") && bind (handle, portName, "jack_port_name") && bind (handle, portGetLatencyRange, "jack_port_get_latency_range") && bind (handle, getPorts, "jack_get_ports") && bind (handle, connect, "jack_connect") && bind (handle, free, "jack_free");
    if (! complete)
    {
        ::dlclose (handle);
        return false;
    }

    // Before any other call: libjack prints to standard error by default, even
    // when merely asked whether a server runs.
    setErrorFunction (&JackLibrary::keepMessage);
    setInfoFunction (&JackLibrary::keepMessage);
    return true;
}

void JackLibrary::keepMessage (const char* text) noexcept
{
    // test_and_set returns true when the flag is already held, so this message is dropped instead
    // of waiting.
    if (text == nullptr || messagesBusy.test_and_set (std::memory_order_acquire))
        return;

    const auto count = messageCount.load (std::memory_order_relaxed);
    // Once 16 are held, newer messages are dropped until takeMessages resets the count: the oldest
    // are kept.
    if (count < maxMessages)
    {
        auto& slot = messages[count];
        // Plain ASCII only, so that a cut never splits a character.
        size_t i = 0;
        // A 300-character text keeps its first 239 characters, and slot[239] gets the terminator.
        for (; i + 1 < maxMessageLength && text[i] != '\0'; ++i)
            slot[i] = (static_cast<unsigned char> (text[i]) < 0x80) ? text[i] : '?';
        slot[i] = '\0';
        messageCount.store (count + 1, std::memory_order_relaxed);
    }
    messagesBusy.clear (std::memory_order_release);
}

juce::StringArray JackLibrary::takeMessages()
{
    // Writers never wait; the reader, on the message thread, may.
    while (messagesBusy.test_and_set (std::memory_order_acquire))
        std::this_thread::yield();

    juce::StringArray result;
    const auto count = messageCount.load (std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i)
        result.add (juce::String (messages[i].data()).trim());
    // Resetting the count is what empties the store for the next batch.
    messageCount.store (0, std::memory_order_relaxed);

    messagesBusy.clear (std::memory_order_release);
    // A message that was only whitespace is empty after trim and is dropped here.
    result.removeEmptyStrings();
    return result;
}

juce::StringArray JackLibrary::portNames (jack_client_t* client, const char* typePattern, unsigned long flags) const
{
    juce::StringArray names;
    if (client == nullptr)
        return names;

    // A null name pattern matches every port of that type and direction; null back means no port
    // matched.
    if (const char** ports = getPorts (client, nullptr, typePattern, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.add (juce::String (juce::CharPointer_UTF8 (*port)));
        free (ports);
    }
    return names;
}
