#include <gtest/gtest.h>

#include "cards/GeneratorComponent.h"
#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/ltc/LibltcPeer.h"
#include "core/Timecode.h"
#include "support/CapturingLogger.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackWorkspace.h"

namespace
{
// Runs the message loop until `done` holds or the (real-time) timeout passes;
// returns the milliseconds it took, or nullopt.
template <typename Predicate>
std::optional<double> pumpUntil (Predicate done, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < timeoutMs)
    {
        if (done())
            return juce::Time::getMillisecondCounterHiRes() - start;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return std::nullopt;
}
} // namespace

// The audio server dies under a running LTC sender and an LTC receiver that
// hears it through a loop: both cards show the loss within a second (the
// receiver stops, though its after-roll is ten seconds) and the log says so.
// When the server comes back, the output resumes by itself at the running
// position (decoded by libltc through a loop on the new server), the cards
// show it and the log says so.
TEST (AudioDeviceWatchEndToEnd, AnLtcSenderSurvivesTheAudioServerRestarting)
{
    CapturingLogger log;
    PrivateJackWorkspace workspace;
    auto& jack = workspace.jack;
    ASSERT_TRUE (jack.isRunning()) << "jackd with the dummy driver did not start";

    auto& top = workspace.workspace();
    auto& devices = workspace.devices();
    ASSERT_EQ (workspace.openDevice(), juce::String());
    auto& recorder = workspace.recorder;
    workspace.registerRecorder();

    auto& board = workspace.board();
    auto* generator = board.addGenerator ("Generator 1", 3'600'000, 3'600'000, 0)->getGenerator();
    auto* sender = board.addSender ("Sender 1");
    sender->setFrameRate (1, false);
    ASSERT_NE (board.connect (0, 0, 0), nullptr);
    ASSERT_EQ (sender->getOutputMode(), SenderComponent::smpte);
    auto* receiver = board.addReceiver ("Receiver 1", ReceiverEngine::audioMode, 10, 100)->getReceiver();

    ASSERT_TRUE (workspace.loopOutputToInput()) << jack.listPorts();

    generator->playPauseButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return sender->isRunning() && receiver->getInputState() == 2; },
                            10000))
        << "receiver status " << receiver->getStatus();
    EXPECT_EQ (sender->getClockColourState(), 1);

    jack.stop();
    const auto lossShownAfter = pumpUntil ([&]
                                           { return top.getAudioDeviceWatch().isDeviceLost(); },
                                           3000);
    ASSERT_TRUE (lossShownAfter.has_value()) << "the loss of the server was not noticed";
    EXPECT_LT (*lossShownAfter, 1000.0);
    EXPECT_EQ (sender->getClockColourState(), 0) << "the LTC card stops showing itself running";
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::stoppedStatus);
    EXPECT_NE (receiver->getInputState(), 2);
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Audio device stopped: ")) << log.getLines().joinIntoString ("\n");

    // Longer than a retry period without a server: a retry fails, quietly,
    // and the program runs on. Nothing is meant to happen in this window.
    keepRunningFor (AudioDeviceWatch::retryPeriodMs + 500);
    EXPECT_TRUE (top.getAudioDeviceWatch().isDeviceLost());

    ASSERT_TRUE (jack.start()) << "jackd did not start again";
    const auto resumedAfter = pumpUntil ([&]
                                         { return ! top.getAudioDeviceWatch().isDeviceLost(); },
                                         AudioDeviceWatch::retryPeriodMs + 5000);
    ASSERT_TRUE (resumedAfter.has_value()) << "the device did not come back\n"
                                           << log.getLines().joinIntoString ("\n");
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Audio device restarted: system")) << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (sender->getClockColourState(), 1) << "the LTC card shows itself running again";
    EXPECT_NE (jack.listPorts().find ("Mirevo:out_1"), std::string::npos) << jack.listPorts();

    // The new server knows nothing of old connections: loop the output back.
    ASSERT_TRUE (workspace.loopOutputToInput()) << jack.listPorts();
    EXPECT_TRUE (pumpUntil ([&]
                            { return receiver->getInputState() == 2; },
                            10000))
        << "the receiver locks again; status " << receiver->getStatus();
    const auto generatorMsAtStart = generator->getInputTimeMs();
    recorder.recording = true;
    const auto sampleRate = workspace.sampleRate();
    ASSERT_TRUE (pumpUntil ([&]
                            { return recorder.written.load() >= (int) (2 * sampleRate); },
                            10000))
        << "two seconds of audio recorded";
    const auto audio = recorder.take();

    const auto frames = LibltcPeer::decode (audio, sampleRate, fps25);
    ASSERT_GT (frames.size(), 30u) << "LTC decoded from the restarted server";
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ (frameCountOf (frames[i].label, 25), frameCountOf (frames[i - 1].label, 25) + 1) << "at frame " << i;
    // The output carries the running position, not the one it had when the server died.
    const auto firstMs = frameCountOf (frames.front().label, 25) * 40;
    EXPECT_NEAR (firstMs, generatorMsAtStart, 400) << formatTimecode (frames.front().label).c_str();

    generator->playPauseButton.triggerClick();
    EXPECT_TRUE (deliverPostedMessages());
    devices.closeAudioDevice();
}
