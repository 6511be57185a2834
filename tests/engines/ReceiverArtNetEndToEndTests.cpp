#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "cards/GeneratorComponent.h"
#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/ltc/LibltcPeer.h"
#include "core/TimeSource.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"
#include "support/OlaDaemon.h"
#include "support/PrivateJackWorkspace.h"
#include "support/SpawnedProcess.h"

namespace
{
std::vector<const juce::XmlElement*> rowsOf (TopComponent& top, const juce::String& type)
{
    std::vector<const juce::XmlElement*> rows;
    for (auto* row : top.getEventLog().getFullTable().getChildIterator())
        if (row->getStringAttribute ("Type") == type)
            rows.push_back (row);
    return rows;
}
} // namespace

TEST (ReceiverArtNetEndToEnd, OlaTimecodeLocksTheReceiverModule)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();
    if (! OlaDaemon::isInstalled())
        GTEST_SKIP() << "needs OLA (package ola)";

    OlaDaemon olad (ns);
    ASSERT_TRUE (olad.started()) << olad.whyNotStarted();
    const auto& config = olad.folder();
    const auto configPath = config.get().getFullPathName().toStdString();

    PrivateWorkspace workspace;
    auto& top = workspace.workspace();
    auto& board = workspace.board();

    auto* receiver = board.addReceiver ("Receiver 1")->getReceiver();
    auto* sender = board.addSender ("Sender 1");
    auto* routing = board.connect (0, 0, 0);
    ASSERT_NE (routing, nullptr);

    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        receiver->artNetButton.setToggleState (true, juce::dontSendNotification);
        receiver->buttonClicked (&receiver->artNetButton);
        ASSERT_TRUE (receiver->selectInterface (SettingsComponentReceiver::allInterfacesText));
    }
    ASSERT_TRUE (receiver->getArtNetReceiver().isListening());

    ASSERT_TRUE (runUntil ([&]
                           { return olad.isAnswering(); },
                           60'000))
        << olad.log();

    // One packet per call, the label one 25 fps frame on each time, from
    // 10:00:00.00. Calls come every few tens of milliseconds: well inside
    // the 101 ms a pre-roll waits for its next frame.
    const auto script = config.child ("send.sh");
    script.replaceWithText ("i=0\n"
                            "while [ $i -lt 600 ]; do\n"
                            "  /usr/bin/ola_timecode -f EBU $(printf '10:00:%02d:%02d' $((i / 25)) $((i % 25)))\n"
                            "  i=$((i + 1))\n"
                            "  sleep 0.02\n"
                            "done\n",
                            false, false, "\n");
    SpawnedProcess sending ({ "/bin/sh", "-c", ns.enterCommand() + OlaDaemon::asOladUser + "/bin/sh " + script.getFullPathName().toStdString() + " > " + configPath + "/send.log 2>&1" });
    ASSERT_TRUE (sending.started());

    ASSERT_TRUE (runUntil ([&]
                           { return receiver->getInputState() == 2; },
                           30'000))
        << "no lock; status " << receiver->getStatus() << "\nolad log:\n"
        << olad.log() << "\nsend log:\n"
        << config.child ("send.log").loadFileAsString();

    sending.terminate (1000);

    // The rate is shown from the first tick of the running module on.
    EXPECT_TRUE (runUntil ([&]
                           { return receiver->rateLabel.getText().isNotEmpty(); },
                           1000));

    const auto ten = millisecondsOf ({ 10, 0, 0, 0 }, fps25);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
    EXPECT_GE (receiver->getEngine().getLockedPositionMs(), ten + 30 * 40) << "thirty frames counted after the first";
    EXPECT_EQ (receiver->getEngine().getLockedPositionMs() % 40, 0) << "a 25 fps label's position";
    EXPECT_EQ (receiver->rateLabel.getText(), "25FPS");
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getLastInputTime(), receiver->getEngine().getLockedPositionMs());
    EXPECT_TRUE (routing->active);

    const auto rows = rowsOf (top, "Art-Net");
    ASSERT_GE (rows.size(), 31u);
    const auto& last = *rows.back();
    EXPECT_EQ (last.getStringAttribute ("InOut"), "In");
    EXPECT_EQ (last.getStringAttribute ("Source"), "Receiver 1");
    EXPECT_EQ (last.getStringAttribute ("SourceInfo"), "10.77.0.1");
    EXPECT_EQ (last.getStringAttribute ("FPS"), "25");
    EXPECT_EQ (last.getStringAttribute ("DF"), "False");
    EXPECT_TRUE (last.getStringAttribute ("Frame").startsWith ("10:00:"));
}

namespace
{
// The generator's position next to the number of samples recorded so far,
// read together on the message thread.
struct Sample
{
    int generatorMs;
    int recorded;
};
} // namespace

// Generator -> sender (Art-Net, 25 fps, to 127.0.0.1) -> receiver (Art-Net
// input) -> sender (LTC on a JACK dummy server, looped back and recorded).
// Both Art-Net sockets are created inside a private network namespace: its
// loopback is the test's alone, so no other socket bound to port 6454 with
// SO_REUSEPORT (another test running in parallel, another program) can be
// handed the unicast packets.
TEST (ArtNetChainEndToEnd, GeneratorTimeCrossesArtNetAndComesOutAsLtc)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    PrivateJackWorkspace workspace;
    ASSERT_TRUE (workspace.jack.isRunning()) << "jackd with the dummy driver did not start";

    auto& devices = workspace.devices();
    ASSERT_EQ (workspace.openDevice(), juce::String());
    const auto sampleRate = workspace.sampleRate();
    auto& recorder = workspace.recorder;
    workspace.registerRecorder();

    auto& board = workspace.board();
    const auto startMs = millisecondsOf ({ 10, 0, 0, 0 }, fps25);
    auto* generator = board.addGenerator ("Generator 1", startMs, startMs, 0)->getGenerator();

    SenderComponent* artNetOut = nullptr;
    ReceiverComponent* receiver = nullptr;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());

        // The Art-Net sender's socket exists from its construction on.
        artNetOut = board.addSender ("Art-Net out");

        // As a document brings it back: on its network input from the start.
        receiver = board.addReceiver ("Receiver 1", ReceiverEngine::networkMode)->getReceiver();
    }
    ASSERT_TRUE (receiver->getArtNetReceiver().isListening());

    artNetOut->setFrameRate (1, false);
    artNetOut->buttonClicked (&artNetOut->artNetButton);
    ASSERT_EQ (artNetOut->getOutputMode(), SenderComponent::artNet);
    ASSERT_EQ (artNetOut->getArtNetDestination(), "127.0.0.1");

    auto* ltcOut = board.addSender ("LTC out");
    ltcOut->setFrameRate (1, false);
    ASSERT_EQ (ltcOut->getOutputMode(), SenderComponent::smpte);

    ASSERT_NE (board.connect (0, 0, 0), nullptr);
    ASSERT_NE (board.connect (1, 1, 0), nullptr);

    ASSERT_TRUE (workspace.loopOutputToInput()) << workspace.jack.listPorts();

    recorder.recording = true;
    generator->playPauseButton.triggerClick();

    std::vector<Sample> samples;
    const auto sample = [&]
    {
        samples.push_back ({ generator->getInputTimeMs(), recorder.written.load() });
        return false;
    };

    ASSERT_TRUE (runUntil ([&]
                           { sample();
                               return receiver->getInputState() == 2; },
                           10'000))
        << "the receiver did not lock; status " << receiver->getStatus();
    EXPECT_TRUE (artNetOut->isRunning());
    EXPECT_TRUE (ltcOut->isRunning());

    // Three seconds of LTC, long enough for drift to show.
    const auto lockedAt = recorder.written.load();
    ASSERT_TRUE (runUntil ([&]
                           { sample();
                               return recorder.written.load() >= lockedAt + (int) (3 * sampleRate); },
                           15'000))
        << "three seconds of audio recorded after the lock";
    recorder.recording = false;
    EXPECT_EQ (receiver->getInputState(), 2);
    EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), 0);
    EXPECT_EQ (ltcOut->getLastInputTime(), receiver->getEngine().getLockedPositionMs()) << "no re-lock along the way";

    generator->playPauseButton.triggerClick();
    EXPECT_TRUE (deliverPostedMessages());

    const std::vector<float> audio (recorder.samples.begin(), recorder.samples.begin() + recorder.written.load());
    const auto frames = LibltcPeer::decode (audio, sampleRate, fps25);
    ASSERT_GT (frames.size(), 60u) << "LTC decoded from the JACK loop";

    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ (frameCountOf (frames[i].label, 25), frameCountOf (frames[i - 1].label, 25) + 1) << "frame " << i;

    // Where the generator stood when a sample was recorded: its position
    // less the recording's own time, a constant up to the jitter of reading
    // the two on the message thread (the median takes it out).
    std::vector<double> origins;
    for (const auto& s : samples)
        origins.push_back (s.generatorMs - s.recorded * 1000.0 / sampleRate);
    std::nth_element (origins.begin(), origins.begin() + (long) origins.size() / 2, origins.end());
    const auto origin = origins[origins.size() / 2];

    // Each LTC frame against the generator's time at the sample where it
    // begins. The chain's own delays are a few milliseconds: the packet's
    // trip and the receiver's 1 ms tick, the audio loop's one period (5.3 ms)
    // and the reading of the two counters. The bound is two frames (80 ms)
    // because the position taken at the lock stays with the output from then
    // on, and on a loaded machine the message thread may run that one tick
    // tens of milliseconds late; a label more than two frames out fails.
    constexpr double boundMs = 2 * 40.0;
    double worst = 0;
    for (const auto& f : frames)
    {
        const auto generatorAt = origin + (double) f.offStart * 1000.0 / sampleRate;
        const auto difference = millisecondsOf (f.label, fps25) - generatorAt;
        worst = std::abs (difference) > std::abs (worst) ? difference : worst;
    }
    EXPECT_LE (std::abs (worst), boundMs) << "largest difference between the LTC label and the generator: " << worst << " ms";
    std::cout << "LTC against the generator: largest difference " << worst << " ms over " << frames.size() << " frames\n";

    devices.closeAudioDevice();
}
