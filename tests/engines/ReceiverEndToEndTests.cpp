#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/ltc/LtcSender.h"
#include "core/TimeSource.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackWorkspace.h"
#include "support/ScopedAudioCallback.h"

namespace
{
int positionOfFrame (int count)
{
    return millisecondsOf (splitFrameCount (count, 25), fps25);
}

int countRows (const EventLog& log, const juce::String& source)
{
    int rows = 0;
    for (auto* row : log.getFullTable().getChildIterator())
        rows += row->getStringAttribute ("Source") == source && row->getStringAttribute ("Type") == "SMPTE LTC" ? 1 : 0;
    return rows;
}

// LTC rendered by an LtcSender on the JACK device, looped from its output
// port back to its input port, drives a receiver and the sender routed from it.
void runLtcLoop()
{
    // Declared so that the workspace (which closes the device) goes first and
    // the source, still a callback until then, after it.
    LtcSender source;
    PrivateJackWorkspace workspace;
    ASSERT_TRUE (workspace.jack.isRunning()) << "jackd with the dummy driver did not start";

    auto& devices = workspace.devices();
    devices.setCurrentAudioDeviceType ("JACK", true);
    auto setup = devices.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (0);
    setup.outputChannels.clear();
    setup.outputChannels.setBit (0);
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    auto& board = workspace.board();
    auto* receiver = board.addReceiver ("Receiver 1")->getReceiver();
    auto* sender = board.addSender ("Sender 1");
    // Followed, not heard: its own LTC would join the looped signal.
    sender->setOutputMode (SenderComponent::none, false);
    auto* routing = board.connect (0, 0, 0);
    ASSERT_NE (routing, nullptr);

    const auto ten = frameCountOf ({ 10, 0, 0, 0 }, 25);
    const auto labelsStartAt = TimeSource::wallClockMs() + 300;
    source.fps = 25;
    source.outputChannel = 0;
    FrameSchedule sourceFrames;
    sourceFrames.publish (ten, TimeSource::highResolutionMs() + 300.0, 40.0, false, false);
    source.setSchedule (&sourceFrames);
    source.running = true;
    const ScopedAudioCallback sourceRegistration (devices, source);

    ASSERT_TRUE (workspace.loopOutputToInput()) << workspace.jack.listPorts();

    // Where the source's labels stand now, in ms since midnight.
    const auto labelPosition = [&]
    { return (int) (positionOfFrame (ten) + (TimeSource::wallClockMs() - labelsStartAt)); };

    ASSERT_TRUE (runUntil ([&]
                           { return receiver->getInputState() == 2; },
                           10000))
        << "no lock; status " << receiver->getStatus();
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
    EXPECT_GE (receiver->settings.audioChannelChoice.getNumItems(), 1);

    // A frame is decoded when it has ended, a buffer after it was rendered:
    // the running position trails the labels by about 45 ms.
    EXPECT_NEAR (receiver->getInputTimeMs(), labelPosition(), 250);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_TRUE (routing->active);
    EXPECT_EQ (sender->getLastInputTime(), receiver->getEngine().getLockedPositionMs());
    EXPECT_GE (receiver->getEngine().getLockedPositionMs(), positionOfFrame (ten));

    // It keeps following for two seconds: the window is what is checked.
    keepRunningFor (2000);
    EXPECT_EQ (receiver->getInputState(), 2);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
    EXPECT_NEAR (receiver->getInputTimeMs(), labelPosition(), 250);
    EXPECT_NEAR (receiver->getEngine().getRoller().getPositionMs(), labelPosition(), 250);
    EXPECT_EQ (receiver->rateLabel.getText(), "25FPS");
    EXPECT_EQ (sender->getLastInputTime(), receiver->getEngine().getLockedPositionMs()) << "the sender holds the last lock's position";
    EXPECT_TRUE (sender->isRunning());
    EXPECT_GT (countRows (workspace.workspace().getEventLog(), "Receiver 1"), 40) << "decoded frames reach the event log";

    // The source falls silent: interrupted at once, stopped after the after-roll.
    source.running = false;
    const auto silentSince = TimeSource::millisecondCounter();
    EXPECT_TRUE (runUntil ([&]
                           { return receiver->getStatus() == ReceiverComponent::interruptedStatus; },
                           1000));
    EXPECT_EQ (receiver->getInputState(), 2);
    EXPECT_TRUE (sender->isRunning());

    ASSERT_TRUE (runUntil ([&]
                           { return receiver->getInputState() == 1; },
                           5000));
    const auto stoppedAfter = (int) (TimeSource::millisecondCounter() - silentSince);
    EXPECT_GE (stoppedAfter, 900);
    EXPECT_LE (stoppedAfter, 3000);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::stoppedStatus);
    EXPECT_FALSE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
    EXPECT_FALSE (routing->active);
}

} // namespace

TEST (ReceiverEndToEnd, LtcThroughJackLocksDrivesTheSenderAndStopsAfterTheAfterRoll)
{
    runLtcLoop();
}
