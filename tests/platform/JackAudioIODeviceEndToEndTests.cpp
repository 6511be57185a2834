/*
 * These tests run the application's audio device layer end to end against libjack. In the first
 * test, NoServer aims libjack at a server name that is never started. Both the default setup and a
 * saved JACK setup are then opened, and the test checks standard error and the log. In the second
 * test, a dummy-driver server is started and the JACK device is opened with CountingCallback
 * attached. The server is then stopped and restarted twice, and waitFor polls the callback's
 * counters and the device's state each time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include "platform/AudioDevices.h"
#include "platform/JackAudioIODevice.h"
#include "support/CapturingLogger.h"
#include "support/JackDevice.h"
#include "support/JackServer.h"
#include "support/StderrCapture.h"

namespace
{
// The counters are atomic because the audio thread increments them while the test thread polls
// them through waitFor.
struct CountingCallback : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOut; ++c)
            juce::FloatVectorOperations::fill (out[c], 0.25f, n);
        ++blocks;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 };
};

// Polls every 20 ms until done returns true or timeoutMs has passed. It then asks once more, so a
// condition that became true right at the deadline still counts.
template <typename Predicate>
bool waitFor (Predicate done, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < timeoutMs)
    {
        if (done())
            return true;
        juce::Thread::sleep (20);
    }
    return done();
}

// Points libjack at a server name nobody runs, for as long as it lives.
struct NoServer
{
    // The server name includes the process id, so two test processes running at once never share a
    // name.
    NoServer()
    {
        const auto* old = std::getenv ("JACK_DEFAULT_SERVER");
        previous = old != nullptr ? old : "";
        ::setenv ("JACK_DEFAULT_SERVER", ("mirevo-none-" + std::to_string (::getpid())).c_str(), 1);
    }
    ~NoServer()
    {
        // An empty saved value means the variable was unset before, so it is removed rather than
        // set to an empty string.
        if (previous.empty())
            ::unsetenv ("JACK_DEFAULT_SERVER");
        else
            ::setenv ("JACK_DEFAULT_SERVER", previous.c_str(), 1);
    }
    std::string previous;
};

// Returns null when no device is open or the current device is of another type, so every caller
// checks for null before using it.
JackAudioIODevice* jackDevice (juce::AudioDeviceManager& devices)
{
    return dynamic_cast<JackAudioIODevice*> (devices.getCurrentAudioDevice());
}
} // namespace

// With no server at all, starting up says nothing on standard error, whether
// or not the saved setup chose JACK; a chosen JACK device that cannot open is
// logged with libjack's own words instead.
TEST (JackAudioIODeviceEndToEnd, WithoutAServerNothingReachesStandardError)
{
    const NoServer noServer;
    CapturingLogger log;

    // The saved setup picks JACK's "system" device for both directions. The other case passes
    // null, so the default device is opened instead.
    const auto chosen = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>)");
    struct Case
    {
        const char* name;
        const juce::XmlElement* saved;
        bool logged;
    };
    const Case cases[] = {
        { "default device", nullptr, false },
        { "JACK chosen", chosen.get(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The capture is created before AudioDevices, so output written while device types are
        // built and scanned is caught too.
        StderrCapture stderrCapture;
        AudioDevices devices;
        devices.openSavedOrDefault (1, 2, c.saved);
        devices.closeAudioDevice();
        EXPECT_EQ (stderrCapture.text(), "");

        juce::StringArray typeNames;
        for (auto* type : devices.getAvailableDeviceTypes())
            typeNames.add (type->getTypeName());
        // The JACK type must still be listed without a server, so an empty standard error cannot
        // come from JACK being left out.
        EXPECT_TRUE (typeNames.contains ("JACK")) << typeNames.joinIntoString (", ");

        const auto lines = log.getLines().joinIntoString ("\n");
        if (c.logged)
        {
            EXPECT_TRUE (lines.contains ("Audio device not opened: JACK \"system\"")) << lines;
            EXPECT_TRUE (lines.contains ("No JACK server is running")) << lines;
        }
        else
        {
            EXPECT_FALSE (lines.contains ("Audio device not opened")) << lines;
        }
    }
}

// The client is "Mirevo" in the server's port list, and when the server dies
// and comes back the same process reaches the new server: the dead client is
// closed, a new one opens, and the callbacks run again.
TEST (JackAudioIODeviceEndToEnd, ReachesARestartedServer)
{
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << "jackd with the dummy driver did not start";

    CapturingLogger log;
    AudioDevices devices;
    // Starts with one input and two outputs, no saved state, and the default device.
    // openJackDevice then switches to JACK and returns an empty string on success.
    devices.initialise (1, 2, nullptr, true);
    ASSERT_EQ (openJackDevice (devices), juce::String());
    CountingCallback callback;
    devices.addAudioCallback (&callback);

    // The trailing newline makes each search match a whole port name, so "Mirevo:out_10" could not
    // satisfy the "Mirevo:out_1" search.
    const auto ports = jack.listPorts();
    EXPECT_NE (ports.find ("Mirevo:out_1\n"), std::string::npos) << ports;
    EXPECT_NE (ports.find ("Mirevo:in_2\n"), std::string::npos) << ports;
    EXPECT_EQ (ports.find ("JUCEJack"), std::string::npos) << ports;
    ASSERT_NE (jackDevice (devices), nullptr);
    EXPECT_EQ (jackDevice (devices)->getClientName(), "Mirevo");
    EXPECT_TRUE (waitFor ([&]
                          { return callback.blocks.load() > 10; },
                          2000));

    // Captured once while the device works. Every reopen below reuses this setup.
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    devices.getAudioDeviceSetup (setup);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("restart " + std::to_string (round + 1));
        const auto stopsBefore = callback.stops.load();

        // The test does nothing after stopping the server: the device must notice on its own
        // within 3 s that the server died.
        jack.stop();
        ASSERT_TRUE (waitFor ([&]
                              { return jackDevice (devices) != nullptr && jackDevice (devices)->isDead(); },
                              3000))
            << "the device did not learn that its server died";
        EXPECT_FALSE (devices.getCurrentAudioDevice()->isPlaying());
        EXPECT_FALSE (devices.getCurrentAudioDevice()->isOpen());

        // While the server is away a reopen fails, and says why.
        devices.closeAudioDevice();
        EXPECT_EQ (callback.stops.load(), stopsBefore + 1);
        // Both reopens fail while the server is down. The count after the loop shows these
        // repeated failures do not add extra "No JACK server is running" lines.
        EXPECT_NE (devices.setAudioDeviceSetup (setup, false), juce::String());
        EXPECT_NE (devices.setAudioDeviceSetup (setup, false), juce::String());
        const auto lines = log.getLines().joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("JACK device \"system\" failed: The JACK server has gone (libjack: ")) << lines;
        EXPECT_TRUE (lines.contains ("JACK device \"system\" failed: No JACK server is running")) << lines;

        ASSERT_TRUE (jack.start()) << "jackd did not start again";
        const auto startsBefore = callback.starts.load();
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, false), juce::String()) << "the restarted server was not reached";
        EXPECT_EQ (callback.starts.load(), startsBefore + 1);
        const auto blocksBefore = callback.blocks.load();
        EXPECT_TRUE (waitFor ([&]
                              { return callback.blocks.load() > blocksBefore + 10; },
                              2000))
            << "no audio blocks from the new server";
        EXPECT_NE (jack.listPorts().find ("Mirevo:out_1\n"), std::string::npos) << jack.listPorts();
    }

    // Each outage is logged once, however often the reopen fails.
    int failures = 0;
    // Two rounds, each with two failed reopens, must give 2 such lines, not 4.
    for (const auto& line : log.getLines())
        failures += line.contains ("failed: No JACK server is running") ? 1 : 0;
    EXPECT_EQ (failures, 2) << log.getLines().joinIntoString ("\n");

    // The callback is declared after devices, so it is destroyed first. Removing it here keeps the
    // manager from holding a pointer to a dead object.
    devices.removeAudioCallback (&callback);
    devices.closeAudioDevice();
}
