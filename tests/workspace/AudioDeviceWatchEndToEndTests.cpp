#include <gtest/gtest.h>

#include "codecs/ltc/LibltcPeer.h"
#include "core/Timecode.h"
#include "modules/GeneratorComponent.h"
#include "modules/ReceiverComponent.h"
#include "modules/SenderComponent.h"
#include "support/CapturingLogger.h"
#include "support/JackDevice.h"
#include "support/JackRecorder.h"
#include "support/JackServer.h"
#include "support/ScopedAudioCallback.h"
#include "support/TempFolder.h"
#include "workspace/TopComponent.h"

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
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << "jackd with the dummy driver did not start";

    CapturingLogger log;
    TempFolder temp;
    auto folders = temp.appFolders();
    folders.createMissing();
    TopComponent top (folders);
    top.setSize (1500, 800);

    auto& devices = top.getAudioDeviceManager();
    ASSERT_EQ (openJackDevice (devices), juce::String());
    JackRecorder recorder;
    const ScopedAudioCallback recorderRegistration (devices, recorder);

    auto& board = top.getBoard();
    auto* generator = board.addGenerator ("Generator 1", 3'600'000, 3'600'000, 0)->getGenerator();
    auto* sender = board.addSender (std::make_unique<SenderComponent> (&board, &devices, "Sender 1"));
    sender->setFrameRate (1, false);
    ASSERT_NE (board.connect (0, 0, 0), nullptr);
    ASSERT_EQ (sender->getOutputMode(), SenderComponent::smpte);
    auto receiverCard = std::make_unique<ReceiverComponent> (&board, &devices, "Receiver 1", ReceiverEngine::audioMode, 10, 100);
    receiverCard->initialize();
    auto* receiver = board.addReceiver (std::move (receiverCard))->getReceiver();

    const auto loopBack = [&jack]
    {
        const auto out = jack.findClientPort (":out_1");
        const auto in = jack.findClientPort (":in_1");
        return jack.connect (out, in);
    };
    ASSERT_TRUE (loopBack()) << jack.listPorts();

    generator->playPauseButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return sender->isRunning() && receiver->inputState == 2; },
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
    EXPECT_NE (receiver->inputState, 2);
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Audio device stopped: ")) << log.getLines().joinIntoString ("\n");

    // A while without a server: the retries fail quietly, the program runs on.
    pumpUntil ([]
               { return false; },
               3500);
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
    ASSERT_TRUE (loopBack()) << jack.listPorts();
    EXPECT_TRUE (pumpUntil ([&]
                            { return receiver->inputState == 2; },
                            10000))
        << "the receiver locks again; status " << receiver->getStatus();
    const auto generatorMsAtStart = generator->inputTimeMs;
    recorder.recording = true;
    pumpUntil ([]
               { return false; },
               2000);
    const auto audio = recorder.take();

    const auto frames = LibltcPeer::decode (audio, devices.getCurrentAudioDevice()->getCurrentSampleRate(), fps25);
    ASSERT_GT (frames.size(), 30u) << "LTC decoded from the restarted server";
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ (frameCountOf (frames[i].label, 25), frameCountOf (frames[i - 1].label, 25) + 1) << "at frame " << i;
    // The output carries the running position, not the one it had when the server died.
    const auto firstMs = frameCountOf (frames.front().label, 25) * 40;
    EXPECT_NEAR (firstMs, generatorMsAtStart, 400) << formatTimecode (frames.front().label).c_str();

    generator->playPauseButton.triggerClick();
    pumpUntil ([]
               { return false; },
               100);
    devices.closeAudioDevice();
}
