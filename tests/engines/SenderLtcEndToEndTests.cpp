#include <gtest/gtest.h>

#include "cards/GeneratorComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/ltc/LibltcPeer.h"
#include "codecs/ltc/LtcSender.h"
#include "support/MessageLoop.h"
#include "support/PrivateJackWorkspace.h"

namespace
{
int nextLabel (int count, FrameRate rate)
{
    return rate.dropFrame ? skipDroppedLabels (count + 1) : count + 1;
}

int countOf (const LibltcPeer::Frame& f, FrameRate rate)
{
    return frameCountOf (f.label, rate.fps);
}

// Frames decoded after the first, checked to follow each other label by label.
// Returns the index where the sequence first breaks (the relocation), or -1.
int firstBreak (const std::vector<LibltcPeer::Frame>& frames, FrameRate rate)
{
    for (size_t i = 1; i < frames.size(); ++i)
        if (countOf (frames[i], rate) != nextLabel (countOf (frames[i - 1], rate), rate))
            return (int) i;
    return -1;
}
} // namespace

TEST (SenderLtcEndToEnd, GeneratorDrivesLtcThroughJack)
{
    PrivateJackWorkspace workspace;
    ASSERT_TRUE (workspace.jack.isRunning()) << "jackd with the dummy driver did not start";

    struct Case
    {
        const char* name;
        int rateIndex;
        FrameRate rate;
        Timecode start;
        int offsetFrames;
    };
    const Case cases[] = {
        { "25fps", 1, fps25, { 1, 0, 0, 0 }, 0 },
        { "2997crossesAMinute", 3, fps2997, { 0, 0, 58, 15 }, 2 },
    };

    auto& devices = workspace.devices();
    ASSERT_EQ (workspace.openDevice(), juce::String());
    const auto sampleRate = workspace.sampleRate();
    auto& recorder = workspace.recorder;
    workspace.registerRecorder();
    ASSERT_TRUE (workspace.loopOutputToInput()) << workspace.jack.listPorts();

    // Recorded lengths are counted in samples, not in time on a loaded machine.
    const auto recordFor = [&] (double seconds)
    {
        const auto until = recorder.written.load() + (int) (seconds * sampleRate);
        return runUntil ([&]
                         { return recorder.written.load() >= until; },
                         (int) (seconds * 1000) + 10'000);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& board = workspace.board();
        const auto startMs = millisecondsOf (c.start, c.rate);
        auto* generator = board.addGenerator ("Generator 1", startMs, startMs, 0)->getGenerator();
        auto* sender = board.addSender ("Sender 1");
        sender->setFrameRate (c.rateIndex, false);
        sender->settingsPanel.offsetSubSecond.setText (juce::String (c.offsetFrames), juce::dontSendNotification);
        sender->labelTextChanged (&sender->settingsPanel.offsetSubSecond);
        ASSERT_NE (board.connect (0, 0, 0), nullptr);
        ASSERT_EQ (sender->getOutputMode(), SenderComponent::smpte);

        // What the set-up posted (the previous case's clearing among it) lands before the take.
        ASSERT_TRUE (deliverPostedMessages());
        recorder.recording = true;
        generator->playPauseButton.triggerClick();
        ASSERT_TRUE (recordFor (2.0));

        // Jump back to the start while running: the output relocates.
        generator->backButton.triggerClick();
        ASSERT_TRUE (recordFor (1.5));
        const auto audio = recorder.take();

        generator->playPauseButton.triggerClick();
        ASSERT_TRUE (deliverPostedMessages());

        const auto frames = LibltcPeer::decode (audio, sampleRate, c.rate);
        ASSERT_GT (frames.size(), 60u) << "LTC decoded from the JACK loop";

        for (auto& f : frames)
            EXPECT_EQ (f.dropFrame, c.rate.dropFrame);

        // The output starts at the generator's time plus the offset. A start that reaches
        // the audio thread after its instant skips to the next frame boundary, and
        // libltc misses the first frame after silence: at most two labels on.
        const auto expectedFirst = frameCounterAtOrAfter (startMs + sender->getOffsetMs(), c.rate).counter;
        const auto first = countOf (frames.front(), c.rate);
        // A loaded machine can hold the audio thread back a few frames: the
        // encoder then joins the running grid later, never off it.
        const auto within = [&c] (int count, int frames)
        {
            for (int i = 0; i < frames; ++i)
                count = nextLabel (count, c.rate);
            return count;
        };
        const auto describe = [&frames] (size_t from)
        {
            std::string text;
            for (auto i = from; i < std::min (frames.size(), from + 8); ++i)
                text += juce::String (formatTimecode (frames[i].label).c_str()).toStdString() + " @" + std::to_string (frames[i].offStart) + " ";
            return text;
        };
        EXPECT_GE (first, expectedFirst) << describe (0);
        EXPECT_LE (first, within (expectedFirst, 4)) << describe (0);

        const auto jump = firstBreak (frames, c.rate);
        ASSERT_GT (jump, 40) << "consecutive labels until the jump: " << describe ((size_t) std::max (0, jump - 3));
        EXPECT_LE (countOf (frames[(size_t) jump], c.rate), within (expectedFirst, 4))
            << "after back the labels start again near the start: " << describe ((size_t) jump);

        // After the jump the labels are consecutive again and the frames sit on
        // the encoder's frame grid: spaced by exactly one frame of samples.
        std::vector<LibltcPeer::Frame> after (frames.begin() + jump, frames.end());
        const auto breakAfter = firstBreak (after, c.rate);
        EXPECT_EQ (breakAfter, -1) << describe ((size_t) std::max (0, breakAfter - 3) + (size_t) jump);
        // libltc places each frame start to within a few samples. On a loaded
        // machine the dummy JACK driver also loses samples now and then (it
        // starts its cycle count again after a late cycle). The device clock's
        // loop takes such losses as steps, and the encoder squeezes a few
        // frames to catch up with its schedule, or, where they come so often
        // that they look like a slower device, as its rate, and the frames
        // are that much shorter. So the typical spacing lies between the
        // nominal frame and the frame at the rate the device really ran, and
        // every frame keeps to the speed a reader follows.
        const auto frameSamples = sampleRate / framePeriodRate (c.rate);
        const auto ranFrameSamples = recorder.samplesPerMsOfTake * 1000.0 / framePeriodRate (c.rate);
        ASSERT_GT (ranFrameSamples, 0.0);
        const auto spacingTolerance = std::max (2.0, frameSamples * 0.002);
        ASSERT_GT (after.size(), 20u);
        std::vector<double> spacings;
        std::string inOrder;
        for (size_t i = 1; i < after.size(); ++i)
        {
            spacings.push_back ((double) (after[i].offStart - after[i - 1].offStart));
            inOrder += std::to_string ((long) spacings.back()) + " ";
        }
        std::sort (spacings.begin(), spacings.end());
        const auto median = spacings[spacings.size() / 2];
        EXPECT_GE (median, std::min (frameSamples, ranFrameSamples) - spacingTolerance) << "device ran " << ranFrameSamples << " a frame; spacings: " << inOrder;
        EXPECT_LE (median, std::max (frameSamples, ranFrameSamples) + spacingTolerance) << "device ran " << ranFrameSamples << " a frame; spacings: " << inOrder;
        const auto catchUp = frameSamples * (LtcSender::longestFrame - 1.0) + 16.0;
        EXPECT_GE (spacings.front(), frameSamples - catchUp) << "spacings: " << inOrder;
        EXPECT_LE (spacings.back(), frameSamples + catchUp) << "spacings: " << inOrder;

        if (c.rate.dropFrame)
        {
            const bool crossedMinute = std::any_of (frames.begin(), frames.end(), [] (auto& f)
                                                    { return f.label == Timecode { 0, 1, 0, 2 }; });
            EXPECT_TRUE (crossedMinute) << "00:00:59.29 is followed by 00:01:00.02";
        }

        workspace.workspace().clearWorkspace();
    }

    devices.closeAudioDevice();
}
