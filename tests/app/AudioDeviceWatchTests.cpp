/*
 * Tests AudioDeviceWatch against a device type whose devices share one server flag with the type.
 * While the flag is false, opening fails, and the open device can be closed from under the manager
 * as a dying server would do. A test clock replaces real time, so the retry period can be stepped
 * one millisecond at a time. The type counts createDevice calls, and each call is one reopen
 * attempt by the watch.
 */
#include <gtest/gtest.h>

#include "core/TimeSource.h"
#include "support/CapturingLogger.h"
#include "support/FakeAudioDevice.h"
#include "app/AudioDeviceWatch.h"

namespace
{
// A device whose server can go away: while `serverUp` is false its devices
// fail to open, and `kill` stops the open one as a dying server does.
struct ServerDevice : FakeAudioDevice
{
    // Holds a reference rather than a copy, so flipping the type's serverUp also affects devices
    // created earlier.
    ServerDevice (const juce::String& name, const bool& up)
        : FakeAudioDevice (name, 48000.0)
        , serverUp (up)
    {
    }
    juce::String open (const juce::BigInteger& i, const juce::BigInteger& o, double r, int b) override
    {
        // An empty string means the open succeeded; any other text is the error the manager
        // reports.
        return serverUp ? FakeAudioDevice::open (i, o, r, b) : juce::String ("server not running");
    }
    // As a real device does: the manager's callbacks learn of the start.
    void start (juce::AudioIODeviceCallback* callback) override
    {
        // Sends audioDeviceAboutToStart before starting, which is how the test's Callback counts
        // each reopening.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        FakeAudioDevice::start (callback);
    }
    juce::String getLastError() override { return serverUp ? juce::String() : juce::String ("server not running"); }
    const bool& serverUp;
};

struct ServerDeviceType : juce::AudioIODeviceType
{
    ServerDeviceType()
        : juce::AudioIODeviceType ("Server")
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "system" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String&) override
    {
        // Each creation is one open attempt, so the test counts retries with this number.
        ++created;
        return new ServerDevice (out, serverUp);
    }

    bool serverUp = true;
    int created = 0;
};

struct Callback : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int, const juce::AudioIODeviceCallbackContext&) override {}
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override {}
    int starts = 0;
};
} // namespace

// A device that stops by itself is reported once, reopened every few seconds
// (not more often) while it cannot open, and handed back to its callbacks
// when it can; one the operator closes is nobody's loss.
TEST (AudioDeviceWatch, ReportsALostDeviceAndReopensItAFewSecondsApart)
{
    TimeSource::TestClock clock;
    CapturingLogger log;

    juce::AudioDeviceManager devices;
    // The manager takes ownership; the raw pointer stays usable for as long as devices lives.
    auto* type = new ServerDeviceType();
    devices.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
    devices.setCurrentAudioDeviceType ("Server", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "system";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    Callback callback;
    devices.addAudioCallback (&callback);
    // Adding a callback to a device that is already running calls audioDeviceAboutToStart, so one
    // start is already counted.
    ASSERT_EQ (callback.starts, 1);

    juce::Component owner;
    AudioDeviceWatch watch (devices, owner);
    std::vector<bool> changes;
    watch.onChange = [&] (bool lost)
    { changes.push_back (lost); };

    watch.check();
    EXPECT_FALSE (watch.isDeviceLost());

    type->serverUp = false;
    // Closed on the device itself, so the manager still holds it as current, as it would after the
    // server died.
    devices.getCurrentAudioDevice()->close();
    watch.check();
    EXPECT_TRUE (watch.isDeviceLost());
    EXPECT_EQ (changes, std::vector<bool> { true });
    EXPECT_TRUE (log.getLines().contains ("Audio device stopped: system (Fake)")) << log.getLines().joinIntoString ("\n");

    const auto createdAtLoss = type->created;
    for (int i = 0; i < 3; ++i)
    {
        // Worked steps: advancing one millisecond short of the period makes no attempt, and the
        // last millisecond makes exactly one. After three rounds the count is createdAtLoss + 3.
        clock.advance (AudioDeviceWatch::retryPeriodMs - 1);
        watch.check();
        EXPECT_EQ (type->created, createdAtLoss + i) << "no attempt before the period is over";
        clock.advance (1);
        watch.check();
        EXPECT_EQ (type->created, createdAtLoss + i + 1);
        EXPECT_TRUE (watch.isDeviceLost());
    }

    type->serverUp = true;
    clock.advance (AudioDeviceWatch::retryPeriodMs);
    watch.check();
    // A second check straight after must not report the recovery again, so changes gains exactly
    // one false.
    watch.check();
    EXPECT_FALSE (watch.isDeviceLost());
    EXPECT_EQ (changes, (std::vector<bool> { true, false }));
    EXPECT_TRUE (log.getLines().contains ("Audio device restarted: system")) << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (callback.starts, 2) << "the callbacks get the device again";
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (devices.getCurrentAudioDevice()->isPlaying());

    // Closed by the operator: no loss, no attempt.
    devices.closeAudioDevice();
    const auto createdBefore = type->created;
    clock.advance (10 * AudioDeviceWatch::retryPeriodMs);
    watch.check();
    EXPECT_FALSE (watch.isDeviceLost());
    EXPECT_EQ (type->created, createdBefore);

    // callback is declared after devices and is therefore destroyed first. Removing it here keeps
    // the manager from holding a dangling pointer.
    devices.removeAudioCallback (&callback);
}
