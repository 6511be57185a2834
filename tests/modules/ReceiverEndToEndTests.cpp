/*
 * Sends LTC audio through a JACK server with the dummy driver, from an LtcSender's output port
 * back to the receiver's input port, and checks the whole path. The TopComponent owns the audio
 * device manager and the board, which holds the receiver, a sender and the routing between them.
 * The LtcSender runs as an extra audio callback on the same device, and jack_connect wires its
 * port to the input once both exist. The test waits for lock, follows the labels for two seconds,
 * then silences the source and times the stop. Positions are compared in ms since midnight, with
 * 250 ms of tolerance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "codecs/ltc/LtcSender.h"
#include "core/TimeSource.h"
#include "modules/ReceiverComponent.h"
#include "modules/SenderComponent.h"
#include "support/JackServer.h"
#include "support/MessageLoop.h"
#include "support/ScopedAudioCallback.h"
#include "support/TempFolder.h"
#include "workspace/TopComponent.h"

namespace
{
int positionOfFrame (int count)
{
    // Converts a 25 fps frame count to ms since midnight: 900,000 (10:00:00:00) gives 36,000,000.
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
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << "jackd with the dummy driver did not start";

    // Declared so that the workspace (which closes the device) goes first and
    // the source, still a callback until then, after it.
    TempFolder temp;
    LtcSender source;
    auto folders = temp.appFolders();
    folders.createMissing();
    auto top = std::make_unique<TopComponent> (folders);

    auto& devices = top->getAudioDeviceManager();
    devices.setCurrentAudioDeviceType ("JACK", true);
    auto setup = devices.getAudioDeviceSetup();
    // Only channel 0 is enabled on each side, matching source.outputChannel below and the single
    // pair of ports connected with jack_connect.
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setBit (0);
    setup.outputChannels.clear();
    setup.outputChannels.setBit (0);
    // setAudioDeviceSetup returns an empty string on success, so any text here is the device's
    // error.
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    auto& board = top->getBoard();
    auto r = std::make_unique<ReceiverComponent> (&board, &devices, "Receiver 1");
    r->initialize();
    auto* receiver = board.addReceiver (std::move (r))->getReceiver();
    auto* sender = board.addSender (std::make_unique<SenderComponent> (&board, nullptr, "Sender 1"));
    auto* routing = board.connect (0, 0, 0);
    ASSERT_NE (routing, nullptr);

    const auto ten = frameCountOf ({ 10, 0, 0, 0 }, 25);
    // The labels begin 300 ms from now, at count 900,000, so the device and the port connection
    // can be in place before the first one is due.
    const auto labelsStartAt = TimeSource::wallClockMs() + 300;
    source.fps = 25;
    source.outputChannel = 0;
    source.startTimeMs = labelsStartAt;
    source.frameCounter = ten;
    source.resync = true;
    source.running = true;
    // Declared after top, so the source is unregistered first when the function returns.
    const ScopedAudioCallback sourceRegistration (devices, source);

    const auto out = jack.findClientPort (":out_1");
    const auto in = jack.findClientPort (":in_1");
    ASSERT_FALSE (out.empty());
    ASSERT_FALSE (in.empty());
    // This connection closes the loop; without it the receiver hears nothing and the lock below
    // times out.
    ASSERT_EQ (runCommand ("jack_connect '" + out + "' '" + in + "'").exitCode, 0);

    // Where the source's labels stand now, in ms since midnight.
    const auto labelPosition = [&]
    { return (int) (positionOfFrame (ten) + (TimeSource::wallClockMs() - labelsStartAt)); };

    // Waits up to 10 s for inputState to reach 2; on failure the status is printed to show how far
    // the receiver got.
    ASSERT_TRUE (runUntil ([&]
                           { return receiver->inputState == 2; },
                           10000))
        << "no lock; status " << receiver->status;
    EXPECT_EQ (receiver->status, ReceiverComponent::runningStatus);
    EXPECT_GE (receiver->settings.audioChannelChoice.getNumItems(), 1);

    // A frame is decoded when it has ended, a buffer after it was rendered:
    // the running position trails the labels by about 45 ms.
    EXPECT_NEAR (receiver->inputTimeMs, labelPosition(), 250);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_TRUE (routing->active);
    // The sender holds exactly the receiver's locked position, so the routing passes that position
    // through unchanged.
    EXPECT_EQ (sender->getLastInputTime(), receiver->lockedPositionMs);
    EXPECT_GE (receiver->lockedPositionMs, positionOfFrame (ten));

    // It keeps following for two seconds.
    const auto heldSince = TimeSource::millisecondCounter();
    // The predicate only measures time, so this runs the message loop for two seconds while the
    // receiver keeps decoding.
    runUntil ([&]
              { return TimeSource::millisecondCounter() - heldSince >= 2000; },
              5000);
    EXPECT_EQ (receiver->inputState, 2);
    EXPECT_EQ (receiver->status, ReceiverComponent::runningStatus);
    EXPECT_NEAR (receiver->inputTimeMs, labelPosition(), 250);
    EXPECT_NEAR (receiver->roller->positionMs, labelPosition(), 250);
    EXPECT_EQ (receiver->rateLabel.getText(), "25FPS");
    EXPECT_EQ (sender->getLastInputTime(), receiver->lockedPositionMs) << "the sender holds the last lock's position";
    EXPECT_TRUE (sender->isRunning());
    // Two seconds at 25 fps is some 50 frames besides those decoded before; 40 leaves slack.
    EXPECT_GT (countRows (top->getEventLog(), "Receiver 1"), 40) << "decoded frames reach the event log";

    // The source falls silent: interrupted at once, stopped after the after-roll.
    source.running = false;
    const auto silentSince = TimeSource::millisecondCounter();
    // The interruption must show within a second, while inputState stays at 2 and the sender keeps
    // running through the after-roll.
    EXPECT_TRUE (runUntil ([&]
                           { return receiver->status == ReceiverComponent::interruptedStatus; },
                           1000));
    EXPECT_EQ (receiver->inputState, 2);
    EXPECT_TRUE (sender->isRunning());

    ASSERT_TRUE (runUntil ([&]
                           { return receiver->inputState == 1; },
                           5000));
    const auto stoppedAfter = (int) (TimeSource::millisecondCounter() - silentSince);
    // The stop must come between 0.9 and 3 s after the silence: sooner means no after-roll was
    // kept, later that the receiver held on too long.
    EXPECT_GE (stoppedAfter, 900);
    EXPECT_LE (stoppedAfter, 3000);
    EXPECT_EQ (receiver->status, ReceiverComponent::stoppedStatus);
    // With its only input stopped, the sender stops, reports noInput as its priority and marks the
    // routing inactive.
    EXPECT_FALSE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
    EXPECT_FALSE (routing->active);
}

} // namespace

TEST (ReceiverEndToEnd, LtcThroughJackLocksDrivesTheSenderAndStopsAfterTheAfterRoll)
{
    // An ASSERT failing in runLtcLoop returns only from that helper; as it is the test's last
    // call, nothing runs after it.
    runLtcLoop();
}
