#include <gtest/gtest.h>

#include "modules/GeneratorComponent.h"
#include "modules/SenderComponent.h"
#include "support/CapturingLogger.h"
#include "support/JackDevice.h"
#include "support/JackServer.h"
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

// The audio server dies under a running LTC sender: the card shows the loss
// within a second and the log says so.
TEST (AudioDeviceWatchEndToEnd, AnLtcCardShowsTheAudioServerDying)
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

    auto& board = top.getBoard();
    auto* generator = board.addGenerator ("Generator 1", 3'600'000, 3'600'000, 0)->getGenerator();
    auto* sender = board.addSender (std::make_unique<SenderComponent> (&board, &devices, "Sender 1"));
    sender->setFrameRate (1, false);
    ASSERT_NE (board.connect (0, 0, 0), nullptr);
    ASSERT_EQ (sender->getOutputMode(), SenderComponent::smpte);

    generator->playPauseButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return sender->isRunning(); },
                            2000));
    EXPECT_EQ (sender->getClockColourState(), 1);

    jack.stop();
    const auto lossShownAfter = pumpUntil ([&]
                                           { return top.getAudioDeviceWatch().isDeviceLost(); },
                                           3000);
    ASSERT_TRUE (lossShownAfter.has_value()) << "the loss of the server was not noticed";
    EXPECT_LT (*lossShownAfter, 1000.0);
    EXPECT_EQ (sender->getClockColourState(), 0) << "the LTC card stops showing itself running";
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Audio device stopped: ")) << log.getLines().joinIntoString ("\n");

    // JUCE 7.0.5's JACK device drops a client whose server died without
    // closing it, so libjack in this process keeps the dead server's shared
    // memory and no later open reaches a new server: the return of the server
    // is covered with a device type that can come back (AudioDeviceWatchTests).
    generator->playPauseButton.triggerClick();
    pumpUntil ([]
               { return false; },
               100);
    devices.closeAudioDevice();
}
