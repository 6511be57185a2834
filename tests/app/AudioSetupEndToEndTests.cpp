/*
 * Runs a workspace on a private JACK server and operates the preferences' audio page as an
 * operator would, by picking device types in its type box. It then checks that the choice is
 * written to the audio configuration file and that a new LTC sender lists the open device's output
 * channels. Finally it checks that a restarted workspace reads the file back and reopens JACK's
 * system device.
 */
#include <gtest/gtest.h>

#include "cards/SenderComponent.h"
#include "support/ComponentSearch.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackWorkspace.h"

// On a private JACK server: the audio page lists JACK, choosing it writes the
// audio configuration, the next start opens it, and an LTC sender offers its outputs.
TEST (AudioSetupEndToEnd, TheJackDeviceIsChosenKeptAndReopened)
{
    PrivateJackWorkspace workspace;
    ASSERT_TRUE (workspace.jack.isRunning()) << "jackd with the dummy driver did not start";

    const auto configuration = workspace.folders().fileOf ("audioConfig.orvc");
    {
        // The block ends every reference into this workspace before restart replaces it.
        auto& top = workspace.workspace();
        auto& devices = top.getAudioDeviceManager();
        auto& page = top.getPreferences().getAudioSetup();
        top.getPreferences().setWindowShowing (true);
        ASSERT_NE (page.getSelector(), nullptr);

        auto* types = findBoxLabelled (*page.getSelector(), "Audio device type:");
        ASSERT_NE (types, nullptr);
        const auto typeNames = itemTexts (*types);
        ASSERT_TRUE (typeNames.contains ("JACK")) << typeNames.joinIntoString (", ");
        ASSERT_TRUE (typeNames.contains ("ALSA")) << typeNames.joinIntoString (", ");

        // With no sound card the framework opens JACK by itself, which is no
        // choice and is not kept: the operator picks ALSA, then JACK again.
        EXPECT_FALSE (configuration.exists());
        types->setSelectedItemIndex (typeNames.indexOf ("ALSA"), juce::sendNotificationSync);
        ASSERT_TRUE (runUntil ([&]
                               { return configuration.loadFileAsString().contains ("deviceType=\"ALSA\""); },
                               5000));
        // Looked up again because changing the type rebuilds the selector's boxes. Reusing the
        // indexes from typeNames assumes the item order stays the same.
        types = findBoxLabelled (*page.getSelector(), "Audio device type:");
        ASSERT_NE (types, nullptr);
        types->setSelectedItemIndex (typeNames.indexOf ("JACK"), juce::sendNotificationSync);

        ASSERT_TRUE (runUntil ([&]
                               { return devices.getCurrentAudioDevice() != nullptr && devices.getCurrentAudioDevice()->getTypeName() == "JACK"; },
                               5000));
        // The panel rebuilt for JACK offers the server's device.
        ASSERT_TRUE (runUntil ([&]
                               {
                                   // The framework's selector labels the device box "Output:" or
                                   // "Device:" depending on the device type, so both labels are
                                   // tried.
                                   auto* device = findBoxLabelled (*page.getSelector(), "Output:");
                                   if (device == nullptr)
                                       device = findBoxLabelled (*page.getSelector(), "Device:");
                                   return device != nullptr && itemTexts (*device).contains ("system"); },
                               3000));

        ASSERT_TRUE (runUntil ([&]
                               { return configuration.loadFileAsString().contains ("deviceType=\"JACK\""); },
                               3000))
            << "choosing writes the audio configuration at once: " << configuration.loadFileAsString();
        EXPECT_TRUE (configuration.loadFileAsString().contains ("audioOutputDeviceName=\"system\""));

        auto& board = top.getBoard();
        auto* sender = board.addSender ("Sender 1");
        // Every channel the sender offers must belong to the current device's output channels, and
        // at least two must be offered.
        const auto channels = itemTexts (sender->settingsPanel.audioOutputBox);
        const auto expected = devices.getCurrentAudioDevice()->getOutputChannelNames();
        EXPECT_GE (channels.size(), 2);
        for (const auto& name : channels)
            EXPECT_TRUE (expected.contains (name)) << name;

        // Hidden before the block ends, ahead of the restart.
        top.getPreferences().setWindowShowing (false);
    }

    // Builds a new workspace on the same folders, so at start it reads the configuration file
    // written above.
    workspace.restart();
    auto& restarted = workspace.workspace();
    auto* device = restarted.getAudioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getName(), "system");
    const auto state = restarted.getAudioDeviceManager().createStateXml();
    ASSERT_NE (state, nullptr) << "the saved setup was read at start (a default device keeps no state)";
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    // Closed before the workspace goes away.
    restarted.getAudioDeviceManager().closeAudioDevice();
}
