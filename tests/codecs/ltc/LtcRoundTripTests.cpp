/*
 * Round-trip tests that feed audio rendered by LtcSenderRig into LtcReceiverRig and check what the
 * receiver publishes. The first test sweeps every sample rate and frame rate, starting
 * 23:58:58:00. It expects each published frame's count, position, fps and drop-frame flag to match
 * the label reached by stepping nextCounter from the start. The second test runs rendering and
 * decoding on a device thread. Meanwhile the main thread polls newFrame, relocates the sender
 * forward after ten polled frames, and flushes the sender's log and the receiver's posted frames.
 * It then checks that polled values come only from the sent ranges and never decrease.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "codecs/ltc/LtcReceiverRig.h"
#include "codecs/ltc/LtcSenderRig.h"
#include "core/TimeSource.h"

namespace
{
constexpr double allSampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr FrameRate allRates[] { fps24, fps25, fps2997, fps30 };

int nextCounter (int counter, FrameRate rate)
{
    // At drop-frame rates the incremented counter goes through skipDroppedLabels, so a step can
    // jump over dropped labels.
    return rate.dropFrame ? skipDroppedLabels (counter + 1) : counter + 1;
}
} // namespace

TEST (LtcRoundTripTest, ReceiverReadsEverySenderFrameAtEveryRateAndSampleRate)
{
    TimeSource::TestClock clock;

    for (const double sampleRate : allSampleRates)
    {
        for (const auto rate : allRates)
        {
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz " + formatRateLabel (rate).c_str());

            // Runs into minute 59, which drops two labels at 29.97.
            const int first = frameCountOf ({ 23, 58, 58, 0 }, rate.fps);
            constexpr int frames = 90;

            LtcSenderRig sender (clock, sampleRate, rate);
            sender.start (first);
            // The sample count is frames times samples per frame: at 48 kHz and 25 fps that is 90
            // × 1920 = 172800 samples, rendered in blocks of 441.
            const auto audio = sender.render ((int) (frames * sampleRate / framePeriodRate (rate)), 441);

            LtcReceiverRig receiver (sampleRate);
            const auto published = receiver.feed (audio, 300);
            ASSERT_EQ (published.size(), (size_t) frames - 1) << "all but the last frame, whose last half-cycle never ends";

            int counter = first;

            // Entry i is expected to carry the label reached by stepping first forward i times, so
            // the counter advances before each comparison.
            for (size_t i = 1; i < published.size(); ++i)
            {
                counter = nextCounter (counter, rate);
                const auto label = splitFrameCount (counter, rate.fps);
                SCOPED_TRACE (formatTimecode (label).c_str());

                EXPECT_EQ (published[i].frameCount, frameCountOf (label, rate.fps));
                EXPECT_EQ (published[i].positionMs, millisecondsOf (label, rate));
                EXPECT_EQ (published[i].fps, rate.fps);
                EXPECT_EQ (published[i].dropFrame, rate.dropFrame);
            }
        }
    }
}

// The device thread renders and decodes while the message thread relocates
// the sender, polls the receiver and collects log frames, as the modules do.
TEST (LtcRoundTripTest, MessageThreadRelocatesAndPollsWhileTheAudioThreadRuns)
{
    TimeSource::TestClock clock;
    LtcSenderRig sender (clock, 48000, fps25);
    LtcReceiverRig receiver (48000);
    sender.start (100);

    constexpr int relocatedTo = 5000;
    std::atomic<bool> done { false };

    std::thread device ([&]
                        {
                            for (int block = 0; block < 1500; ++block)
                            {
                                receiver.feed (sender.render (256, 256), 256, false);

                                // Hands each frame to the poller before going on, so the
                                // relocation lands while frames still flow.
                                while (receiver.receiver.newFrame.load())
                                    std::this_thread::yield();
                            }

                            done = true; });

    std::vector<int> polled;
    bool relocated = false;

    while (! done)
    {
        // Clearing the flag with exchange is what lets the device thread's yield loop end and feed
        // the next block.
        if (receiver.receiver.newFrame.exchange (false))
            polled.push_back (receiver.receiver.frameCount);

        // The relocation waits for ten polled frames so that it lands mid-stream rather than
        // before any frame is decoded.
        if (! relocated && polled.size() >= 10)
        {
            sender.start (relocatedTo);
            relocated = true;
        }

        sender.sender.flushLog();
        receiver.receiver.handlePostedFrames();
        std::this_thread::yield();
    }

    device.join();

    // 1500 blocks are 8 s, 200 frames: every value polled is one that was sent,
    // and values only grow, because the relocation went forward.
    ASSERT_TRUE (relocated);
    ASSERT_FALSE (polled.empty());
    // A last value at or past relocatedTo shows that the receiver followed the relocation.
    EXPECT_GE (polled.back(), relocatedTo);

    for (size_t i = 1; i < polled.size(); ++i)
    {
        const int value = polled[i];
        EXPECT_TRUE ((value >= 100 && value < 400) || (value >= relocatedTo && value < relocatedTo + 200)) << value;
        EXPECT_GE (value, polled[i - 1]);
    }
}
