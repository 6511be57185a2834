#include "codecs/ltc/LtcSender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/TopComponent.h"
#include "codecs/ltc/LibltcPeer.h"
#include "codecs/ltc/LtcSenderRig.h"
#include "core/TimeSource.h"
#include "engines/NamedModule.h"
#include "support/FakeAudioDeviceType.h"
#include "support/TempFolder.h"

namespace
{
constexpr double allSampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr FrameRate allRates[] { fps24, fps25, fps2997, fps30 };

std::string nameOf (double sampleRate, FrameRate rate)
{
    return std::to_string ((int) sampleRate) + " Hz " + formatRateLabel (rate).c_str();
}

double samplesPerFrame (double sampleRate, FrameRate rate)
{
    return sampleRate / framePeriodRate (rate);
}

int nextCounter (int counter, FrameRate rate)
{
    return rate.dropFrame ? skipDroppedLabels (counter + 1) : counter + 1;
}

Timecode labelOf (int counter, FrameRate rate)
{
    return splitFrameCount (counter, rate.fps);
}

std::string textOf (Timecode label)
{
    return formatTimecode (label).c_str();
}

struct Run
{
    long start = 0;
    long length = 0;
};

// Runs of one non-zero level; silence separates runs too.
std::vector<Run> runsOf (const std::vector<float>& audio)
{
    std::vector<Run> runs;

    for (size_t i = 0; i < audio.size(); ++i)
    {
        if (audio[i] == 0.0f)
            continue;

        if (i > 0 && audio[i] == audio[i - 1])
            ++runs.back().length;
        else
            runs.push_back ({ (long) i, 1 });
    }

    return runs;
}

// The first sample of every frame: the first sound after silence, and the
// sample after each sync word. A sync word ends in twelve 1 bits (24 short
// runs), a 0 (one long run) and a 1 (two short runs); the data bits never
// hold twelve 1s in a row.
std::vector<long> frameStartsOf (const std::vector<float>& audio, double halfBit)
{
    const auto runs = runsOf (audio);
    const auto isShort = [&] (size_t i)
    { return runs[i].length < 1.5 * halfBit; };
    std::vector<long> starts;

    if (! runs.empty())
        starts.push_back (runs.front().start);

    for (size_t j = 0; j + 27 < runs.size(); ++j)
    {
        bool syncWord = ! isShort (j + 24) && isShort (j + 25) && isShort (j + 26);

        for (size_t k = j; k < j + 24 && syncWord; ++k)
            syncWord = isShort (k);

        if (syncWord)
        {
            starts.push_back (runs[j + 27].start);
            j += 26;
        }
    }

    return starts;
}

long firstSoundOf (const std::vector<float>& audio)
{
    const auto it = std::find_if (audio.begin(), audio.end(), [] (float s)
                                  { return s != 0.0f; });
    return it == audio.end() ? -1 : (long) (it - audio.begin());
}

// libltc misses the first frame after silence, so the label of the first
// frame is read from the first frame libltc does decode, counted back by the
// number of frames that start before it.
int firstFrameCounter (const std::vector<float>& audio, double sampleRate, FrameRate rate)
{
    const auto decoded = LibltcPeer::decode (audio, sampleRate, rate);
    const auto starts = frameStartsOf (audio, samplesPerFrame (sampleRate, rate) / 160.0);

    if (decoded.empty() || starts.empty())
        return INT_MIN;

    const auto& first = decoded.front();
    const auto nearest = std::min_element (starts.begin(), starts.end(), [&] (long a, long b)
                                           { return std::abs (a - first.offStart) < std::abs (b - first.offStart); });

    return frameCountOf (first.label, rate.fps) - (int) (nearest - starts.begin());
}

struct LtcSenderTest : ::testing::Test
{
    TimeSource::TestClock clock;
};
} // namespace

TEST_F (LtcSenderTest, FramesHaveTheirLengthsLevelsAndNoDrift)
{
    struct Case
    {
        double sampleRate;
        FrameRate rate;
        std::set<long> frameLengths;
        bool alternates;
        std::set<long> runLengths; // empty: not a whole number of samples per half-bit
    };

    const Case cases[] = {
        { 44100, fps24, { 1837, 1838 }, true, {} },
        { 44100, fps25, { 1764 }, false, {} },
        { 44100, fps2997, { 1471, 1472 }, false, {} },
        { 44100, fps30, { 1470 }, false, {} },
        { 48000, fps24, { 2000 }, false, {} },
        { 48000, fps25, { 1920 }, false, { 12, 24 } },
        { 48000, fps2997, { 1601, 1602 }, false, {} },
        { 48000, fps30, { 1600 }, false, { 10, 20 } },
        { 96000, fps24, { 4000 }, false, { 25, 50 } },
        { 96000, fps25, { 3840 }, false, { 24, 48 } },
        { 96000, fps2997, { 3203, 3204 }, false, {} },
        { 96000, fps30, { 3200 }, false, { 20, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.sampleRate, c.rate));

        LtcSenderRig rig (clock, c.sampleRate, c.rate);
        rig.start (frameCountOf ({ 1, 2, 3, 4 }, c.rate.fps));
        const double perFrame = samplesPerFrame (c.sampleRate, c.rate);
        const auto audio = rig.render ((int) (60 * perFrame));

        EXPECT_TRUE (rig.othersSilent);
        EXPECT_TRUE (std::all_of (audio.begin(), audio.end(), [] (float s)
                                  { return s == 0.5f || s == -0.5f || s == 0.0f; }));
        EXPECT_EQ (audio.front(), 0.5f) << "the level before the first bit is -1, so the first half-bit is +1";

        const auto starts = frameStartsOf (audio, perFrame / 160.0);
        ASSERT_GE (starts.size(), 59u);
        EXPECT_EQ (starts.front(), 0);

        std::set<long> lengths;

        for (size_t n = 1; n < starts.size(); ++n)
        {
            const long length = starts[n] - starts[n - 1];
            lengths.insert (length);

            if (c.alternates && n >= 2)
            {
                EXPECT_NE (length, starts[n - 1] - starts[n - 2]) << "frame " << n;
            }

            EXPECT_LE (std::abs ((double) starts[n] - (double) n * perFrame), 1.0) << "frame " << n << " drifted from the sample clock";
        }

        EXPECT_EQ (lengths, c.frameLengths);

        if (! c.runLengths.empty())
        {
            std::set<long> runLengths;
            for (const auto& run : runsOf (audio))
                runLengths.insert (run.length);

            EXPECT_EQ (runLengths, c.runLengths);
        }
    }
}

TEST_F (LtcSenderTest, LibltcDecodesEveryLabelAtEveryRateAndSampleRate)
{
    for (const double sampleRate : allSampleRates)
    {
        for (const auto rate : allRates)
        {
            SCOPED_TRACE (nameOf (sampleRate, rate));

            // Crosses into minute 1, which drops two labels at 29.97.
            const int first = frameCountOf ({ 0, 0, 59, (std::uint8_t) (rate.fps - 15) }, rate.fps);
            constexpr int frames = 50;

            LtcSenderRig rig (clock, sampleRate, rate);
            rig.start (first);
            const auto audio = rig.render ((int) (frames * samplesPerFrame (sampleRate, rate)));
            const auto decoded = LibltcPeer::decode (audio, sampleRate, rate);
            const auto starts = frameStartsOf (audio, samplesPerFrame (sampleRate, rate) / 160.0);

            ASSERT_GE (decoded.size(), (size_t) frames - 2);

            std::vector<int> expected { first };
            while (expected.size() < frames)
                expected.push_back (nextCounter (expected.back(), rate));

            // libltc may miss the first frame after silence.
            const size_t skipped = decoded.front().label == labelOf (first, rate) ? 0 : 1;

            for (size_t i = 0; i < decoded.size(); ++i)
            {
                ASSERT_LT (i + skipped, expected.size());
                EXPECT_EQ (textOf (decoded[i].label), textOf (labelOf (expected[i + skipped], rate))) << "frame " << i + skipped;
                EXPECT_EQ (decoded[i].dropFrame, rate.dropFrame);
                // libltc only estimates where a frame starts, to a few samples.
                EXPECT_NEAR ((double) decoded[i].offStart, (double) starts[i + skipped], 4.0 * sampleRate / 48000) << "frame " << i + skipped;
            }
        }
    }
}

TEST_F (LtcSenderTest, DropFrameCounterSkipsTheFirstTwoLabelsOfEveryMinuteButTheTenth)
{
    struct Case
    {
        const char* name;
        Timecode start;
        const char* before;
        const char* after;
    };

    const Case cases[] = {
        { "minute 1", { 0, 0, 59, 26 }, "00:00:59.29", "00:01:00.02" },
        { "minute 10", { 0, 9, 59, 26 }, "00:09:59.29", "00:10:00.00" },
        { "minute 11", { 0, 10, 59, 26 }, "00:10:59.29", "00:11:00.02" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LtcSenderRig rig (clock, 48000, fps2997);
        rig.start (frameCountOf (c.start, 30));
        const auto decoded = LibltcPeer::decode (rig.render (10 * 1602), 48000, fps2997);

        const auto at = std::find_if (decoded.begin(), decoded.end(), [&] (const auto& f)
                                      { return textOf (f.label) == c.before; });
        ASSERT_NE (at, decoded.end());
        ASSERT_NE (at + 1, decoded.end());
        EXPECT_EQ (textOf ((at + 1)->label), c.after);
        EXPECT_TRUE ((at + 1)->dropFrame);
    }
}

TEST_F (LtcSenderTest, AStartPadsToTheDueInstantOrSkipsToTheNextFrameBoundary)
{
    struct Case
    {
        const char* name;
        int runningBefore; // samples rendered from another position before the relocation
        std::int64_t dueInMs;
        long silence;
        int firstCounter;
    };

    // 25 fps at 48 kHz: a frame is 40 ms, 1920 samples; a ms is 48 samples.
    const Case cases[] = {
        { "due now", 0, 0, 0, 250 },
        { "due in 30 ms", 0, 30, 1440, 250 },
        { "10 ms late", 0, -10, 1440, 251 },
        { "due in exactly one frame", 0, 40, 0, 249 },
        { "90 ms late", 0, -90, 1440, 253 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LtcSenderRig rig (clock, 48000, fps25);

        if (c.runningBefore > 0)
        {
            rig.start (0);
            rig.render (c.runningBefore);
        }

        rig.start (250, c.dueInMs);
        const auto audio = rig.render (20 * 1920);

        EXPECT_EQ (firstSoundOf (audio), c.silence);
        EXPECT_EQ (firstFrameCounter (audio, 48000, fps25), c.firstCounter);
    }
}

TEST_F (LtcSenderTest, NegativeCounterWaitsInSilenceUntilFrameZeroIsDue)
{
    struct Case
    {
        double sampleRate;
        FrameRate rate;
        int counter;
    };

    const Case cases[] = {
        { 48000, fps25, -10 },
        { 48000, fps2997, -10 },
        { 44100, fps24, -3 },
        { 96000, fps30, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.sampleRate, c.rate) + " from " + std::to_string (c.counter));

        LtcSenderRig rig (clock, c.sampleRate, c.rate);
        rig.start (c.counter);
        const double perFrame = samplesPerFrame (c.sampleRate, c.rate);
        const auto audio = rig.render ((int) ((20 - c.counter) * perFrame));

        // Each frame before zero lasts as long as a real one would.
        EXPECT_LE (std::abs ((double) firstSoundOf (audio) - (double) -c.counter * perFrame), 1.0);
        EXPECT_EQ (firstFrameCounter (audio, c.sampleRate, c.rate), 0);
    }
}

TEST_F (LtcSenderTest, ARelocationWhileRunningContinuesTheWaveformOntoTheNewGrid)
{
    // 25 fps at 48 kHz: the running signal's edges lie at k * 1920. The new
    // placement puts label 250 at 11440, 80 samples before the running
    // signal's edge at 11520: label 250 starts on that edge, 80 samples short,
    // and 251 on the new grid.
    LtcSenderRig rig (clock, 48000, fps25);
    rig.start (0);
    auto audio = rig.render (10000);
    rig.start (250, 30);
    const auto after = rig.render (20 * 1920);
    audio.insert (audio.end(), after.begin(), after.end());

    EXPECT_EQ (std::count (audio.begin(), audio.end(), 0.0f), 0) << "no silence anywhere";

    const auto starts = frameStartsOf (audio, 12.0);
    const auto relocated = std::find (starts.begin(), starts.end(), 11520L);
    ASSERT_NE (relocated, starts.end());
    ASSERT_GE (starts.end() - relocated, 10);
    EXPECT_EQ (*(relocated + 1), 11440 + 1920) << "the frame after the relocation ends on the new grid";
    for (auto it = relocated + 2; it != starts.end(); ++it)
        EXPECT_EQ (*it - *(it - 1), 1920);

    // Every label before is consecutive from 0, every label after from 250.
    const auto decoded = LibltcPeer::decode (audio, 48000, fps25);
    ASSERT_GE (decoded.size(), 20u);
    int before = -1, newLabels = 0;
    for (const auto& frame : decoded)
    {
        const auto counter = frameCountOf (frame.label, 25);
        if (frame.offStart < 11520 - 100)
        {
            EXPECT_TRUE (before < 0 || counter == before + 1) << textOf (frame.label);
            before = counter;
        }
        else
        {
            EXPECT_EQ (counter, 250 + newLabels) << "at " << frame.offStart;
            ++newLabels;
        }
    }
    EXPECT_EQ (before, 5) << "the old labels run up to the edge where the new one starts";
    EXPECT_GE (newLabels, 18);
}

TEST_F (LtcSenderTest, ARelocationReachesTheNewGridAtASpeedAReaderFollows)
{
    // The new grid lies up to half a frame before or after the running
    // signal's next edge. The new label starts on that edge, and the frames
    // move onto the new grid no faster than a reader keeps up with: libltc
    // reads every label, and within a few frames the edges are the new grid's.
    for (const auto shift : { -0.45, -0.2, 0.2, 0.45 })
    {
        SCOPED_TRACE (shift);
        LtcSenderRig rig (clock, 48000, fps25);
        const double origin = TimeSource::highResolutionMs();
        rig.start (0);
        auto audio = rig.render (10000);
        // The running signal's next edge is at sample 11520, 240 ms in.
        const auto newEdgeMs = 240.0 + shift * 40.0;
        rig.start (250, origin + newEdgeMs - TimeSource::highResolutionMs());
        const auto after = rig.render (40 * 1920);
        audio.insert (audio.end(), after.begin(), after.end());

        const auto starts = frameStartsOf (audio, 12.0);
        ASSERT_GE (starts.size(), 40u);
        for (size_t i = 1; i < starts.size(); ++i)
        {
            EXPECT_GE (starts[i] - starts[i - 1], std::floor (1920 * LtcSender::shortestFrame)) << "at " << starts[i];
            EXPECT_LE (starts[i] - starts[i - 1], std::ceil (1920 * LtcSender::longestFrame)) << "at " << starts[i];
        }
        const auto newGridSample = newEdgeMs * 48.0;
        for (size_t i = starts.size() - 20; i < starts.size(); ++i)
            EXPECT_NEAR (std::fmod ((double) starts[i] - newGridSample + 1920.0 * 100, 1920.0), 0.0, 1.0) << "on the new grid at " << starts[i];

        const auto decoded = LibltcPeer::decode (audio, 48000, fps25);
        ASSERT_GE (decoded.size(), 44u);
        int expected = frameCountOf (decoded.front().label, 25);
        for (const auto& frame : decoded)
        {
            const auto counter = frameCountOf (frame.label, 25);
            if (counter >= 250 && expected < 250)
                expected = 250;
            EXPECT_EQ (counter, expected) << "at " << frame.offStart;
            expected = counter + 1;
        }
        EXPECT_GE (expected, 250 + 38) << "every new label read";
    }
}

TEST_F (LtcSenderTest, EdgesFollowTheScheduleWhileTheDeviceClockRunsOff)
{
    // The program's clock runs 0.05 % off the device's sample clock, the
    // callbacks come up to half a millisecond late, and
    // the followed input runs 0.25 % fast or slow: every frame still starts on
    // the sample played when the schedule says it begins.
    struct Case
    {
        const char* name;
        double clockSpeed;
        double inputSpeed;
        FrameRate rate;
    };

    const Case cases[] = {
        { "device slow, input fast", 1.0005, 1.0025, fps25 },
        { "device fast, input slow, 29.97", 0.9995, 0.9975, fps2997 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        LtcSenderRig rig (clock, 48000, c.rate);
        rig.clockSpeed = c.clockSpeed;
        rig.jitterMs = 0.5;
        const double period = 1000.0 / framePeriodRate (c.rate) / c.inputSpeed;
        const double origin = TimeSource::highResolutionMs();
        rig.start (frameCountOf ({ 1, 0, 0, 0 }, c.rate.fps), 0.0, period);

        // The instant sample s is played, on the program's clock.
        const auto playedAt = [&] (double s)
        { return origin + s * 1000.0 / 48000.0 * c.clockSpeed; };

        // Two minutes in one-second pieces; a frame is judged once its
        // start and the sync word before it are both in hand.
        std::vector<float> pending;
        long pendingStart = 0;
        double worstAfterLockMs = 0.0;
        int frames = 0, wrongLengths = 0;
        for (int second = 0; second < 120; ++second)
        {
            const auto piece = rig.render (48000);
            pending.insert (pending.end(), piece.begin(), piece.end());
            const auto starts = frameStartsOf (pending, 1920.0 / 160.0);
            for (size_t i = 1; i < starts.size(); ++i)
            {
                const auto s = (double) (pendingStart + starts[i]);
                const auto frameIndex = std::llround ((playedAt (s) - origin) / period);
                const auto error = playedAt (s) - (origin + (double) frameIndex * period);
                const auto length = starts[i] - starts[i - 1];
                if (playedAt (s) - origin > 5000.0)
                {
                    worstAfterLockMs = std::max (worstAfterLockMs, std::abs (error));
                    if (std::abs ((double) length - period * 48.0 / c.clockSpeed) > 2.0)
                        ++wrongLengths;
                }
                ++frames;
            }
            if (starts.size() > 1)
            {
                pending.erase (pending.begin(), pending.begin() + starts.back());
                pendingStart += starts.back();
            }
        }

        EXPECT_GT (frames, 2900);
        EXPECT_LT (worstAfterLockMs, 0.25) << "frame edges off the schedule";
        EXPECT_EQ (wrongLengths, 0) << "frames are the followed period long, to a sample or two";
    }
}

TEST_F (LtcSenderTest, AFollowMovesTheEdgesButNeverTheLabels)
{
    // The schedule moves by a few milliseconds each second, as a follow of a
    // jittery input would: the labels stay consecutive and no frame leaves
    // the bounds a reader keeps its lock in.
    LtcSenderRig rig (clock, 48000, fps25);
    const double origin = TimeSource::highResolutionMs();
    rig.start (0);

    std::vector<float> audio;
    for (int second = 0; second < 10; ++second)
    {
        const auto piece = rig.render (48000);
        audio.insert (audio.end(), piece.begin(), piece.end());
        // The next label after the one the encoder has in hand, a millisecond later or earlier.
        const int next = (second + 1) * 25 + 2;
        rig.follow (next, origin + next * 40.0 + (second % 2 == 0 ? 1.0 : -1.0), 40.0);
    }

    const auto decoded = LibltcPeer::decode (audio, 48000, fps25);
    ASSERT_GE (decoded.size(), 240u);
    for (size_t i = 1; i < decoded.size(); ++i)
        EXPECT_EQ (frameCountOf (decoded[i].label, 25), frameCountOf (decoded[i - 1].label, 25) + 1) << i;

    const auto starts = frameStartsOf (audio, 12.0);
    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_GE (starts[i] - starts[i - 1], std::floor (1920 * LtcSender::shortestFrame));
        EXPECT_LE (starts[i] - starts[i - 1], std::ceil (1920 * LtcSender::longestFrame));
    }
    EXPECT_EQ (std::count (audio.begin(), audio.end(), 0.0f), 0);
}

TEST_F (LtcSenderTest, ADeviceThatLosesSamplesKeepsEveryLabelAndCatchesUp)
{
    // The device loses `lostMs` of samples (an xrun): every sample after
    // plays that much later than counted, so the signal falls behind its
    // schedule. Up to five frames behind, every label still goes out, in
    // order and without silence, on frames shortened by no more than a
    // reader follows, until the edges are back on the schedule; further
    // behind, the signal re-joins the schedule at the label due, once, and
    // says so. An input that locks again on the time it ran at while the
    // signal catches up (the same labels placed again on its grid, which the
    // sender publishes as a move of the grid) changes none of it.
    struct Case
    {
        double lostMs;
        bool rejoins;
        bool placedAgain = false;
    };
    const Case cases[] = { { 3.0, false }, { 20.0, false }, { 70.0, false }, { 70.0, false, true }, { 190.0, false }, { 400.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lostMs);
        SCOPED_TRACE (c.placedAgain ? "placed again" : "");
        LtcSenderRig rig (clock, 48000, fps25);
        const double origin = TimeSource::highResolutionMs();
        const auto first = frameCountOf ({ 1, 0, 0, 0 }, 25);
        rig.start (first);
        auto audio = rig.render (2 * 48000);
        const auto lostAt = (long) audio.size();
        clock.advance (c.lostMs);
        if (c.placedAgain)
        {
            const auto piece = rig.render (4800);
            audio.insert (audio.end(), piece.begin(), piece.end());
            const auto next = std::ceil ((TimeSource::highResolutionMs() - origin) / 40.0);
            rig.follow (first + (int) next, origin + next * 40.0, 40.0);
        }
        const auto after = rig.render (4 * 48000);
        audio.insert (audio.end(), after.begin(), after.end());

        EXPECT_EQ (std::count (audio.begin(), audio.end(), 0.0f), 0) << "no silence anywhere";

        const auto decoded = LibltcPeer::decode (audio, 48000, fps25);
        ASSERT_GE (decoded.size(), 140u);
        int breaks = 0;
        for (size_t i = 1; i < decoded.size(); ++i)
        {
            const auto step = frameCountOf (decoded[i].label, 25) - frameCountOf (decoded[i - 1].label, 25);
            if (step != 1)
            {
                ++breaks;
                EXPECT_NEAR (step, c.lostMs / 40.0, 1.0) << "re-joins at the label due, at " << decoded[i].offStart;
            }
        }
        EXPECT_EQ (breaks, c.rejoins ? 1 : 0);
        EXPECT_EQ (rig.sender.takeRejoins().count, c.rejoins ? 1 : 0);

        const auto starts = frameStartsOf (audio, 12.0);
        double worstMs = 0.0;
        for (size_t i = 1; i < starts.size(); ++i)
        {
            EXPECT_GE (starts[i] - starts[i - 1], std::floor (1920 * LtcSender::shortestFrame)) << "at " << starts[i];
            EXPECT_LE (starts[i] - starts[i - 1], std::ceil (1920 * LtcSender::longestFrame)) << "at " << starts[i];
            // Two seconds after the loss the edges are back on the schedule.
            if (starts[i] > lostAt + 2 * 48000)
            {
                const auto playedAt = origin + (double) starts[i] / 48.0 + c.lostMs;
                const auto onGrid = origin + std::round ((playedAt - origin) / 40.0) * 40.0;
                worstMs = std::max (worstMs, std::abs (playedAt - onGrid));
            }
        }
        EXPECT_LT (worstMs, 0.05) << "edges back on the schedule";
    }
}

TEST_F (LtcSenderTest, InvalidOutputChannelSilencesEverythingAndResumesOnTheSchedule)
{
    LtcSenderRig reference (clock, 48000, fps2997);
    reference.sender.outputChannel = 1;
    reference.start (1790);
    const auto uninterrupted = reference.render (18000);

    LtcSenderRig rig (clock, 48000, fps2997);
    rig.sender.outputChannel = 1;
    rig.start (1790);
    auto resumed = rig.render (6000);

    for (const int invalid : { 2, -1 })
    {
        rig.sender.outputChannel = invalid;
        const auto silent = rig.render (3000);
        EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float s)
                                  { return s == 0.0f; }));
        resumed.insert (resumed.end(), silent.begin(), silent.end());
    }

    EXPECT_TRUE (rig.othersSilent) << "every channel is silent while the channel is invalid";

    rig.sender.outputChannel = 1;
    const auto rest = rig.render (6000);
    resumed.insert (resumed.end(), rest.begin(), rest.end());
    ASSERT_EQ (resumed.size(), uninterrupted.size());

    // Back from silence on the next frame edge, then exactly the signal that never stopped.
    const auto back = firstSoundOf (rest);
    ASSERT_GE (back, 0);
    EXPECT_LT (back, 1602);
    EXPECT_TRUE (std::equal (resumed.begin() + 12000 + back, resumed.end(), uninterrupted.begin() + 12000 + back));
}

namespace
{
struct TestSenderModule : CodecOwner
{
    LogHost* getLogHost() override { return host; }
    juce::String getModuleName() const override { return "Sender 1"; }

    LogHost* host = nullptr;
};

// A main component whose audio device manager has a current (fake) device,
// and a sender module under it, so that the encoder can name both in its records.
struct LtcSenderLogTest : LtcSenderTest
{
    TempFolder temp;
    AppFolders folders = temp.appFolders();
    std::unique_ptr<TopComponent> top;
    TestSenderModule module;
    std::unique_ptr<LtcSenderRig> rig;

    void SetUp() override
    {
        folders.createMissing();
        top = std::make_unique<TopComponent> (folders);

        auto& devices = top->getAudioDeviceManager();
        devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Desk A", "Desk B" }, juce::StringArray { "Desk B" }));
        devices.setCurrentAudioDeviceType ("Fake", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = "Desk B";
        setup.outputDeviceName = "Desk B";
        ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());

        rig = std::make_unique<LtcSenderRig> (clock, 48000, fps25, juce::StringArray { "Out 1", "Out 2", "Out 3" });
        module.host = top.get();
        rig->sender.setOwner (&module);
    }

    void TearDown() override
    {
        rig->sender.setOwner (nullptr);
    }

    // Renders in 10 ms blocks; the rig moves the clocks on with the samples.
    void renderMs (int milliseconds)
    {
        for (int i = 0; i < milliseconds / 10; ++i)
            rig->render (480, 480);
    }

    std::vector<std::map<juce::String, juce::String>> rows() const
    {
        std::vector<std::map<juce::String, juce::String>> result;

        for (auto* row : top->getEventLog().getFullTable().getChildIterator())
        {
            auto& fields = result.emplace_back();
            for (int i = 0; i < row->getNumAttributes(); ++i)
                fields[row->getAttributeName (i)] = row->getAttributeValue (i);
        }

        return result;
    }
};
} // namespace

TEST_F (LtcSenderLogTest, EveryRenderedFrameBecomesAnOutRecord)
{
    juce::BigInteger outputs;
    outputs.setBit (0);
    outputs.setBit (2);
    rig->device.setActiveOutputs (outputs);
    rig->sender.audioDeviceAboutToStart (&rig->device);
    rig->sender.outputChannel = 1;

    const auto wallClock = TimeSource::wallClockMs();
    const auto counter = TimeSource::millisecondCounter();
    rig->start (250, 30);
    renderMs (120);
    rig->sender.flushLog();

    const auto log = rows();
    ASSERT_EQ (log.size(), 3u);

    const char* frames[] = { "00:00:10.00", "00:00:10.01", "00:00:10.02" };

    for (size_t i = 0; i < log.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (log[i].at ("InOut"), "Out");
        EXPECT_EQ (log[i].at ("Source"), "Sender 1");
        EXPECT_EQ (log[i].at ("Type"), "SMPTE LTC");
        EXPECT_EQ (log[i].at ("SourceInfo"), "Desk B - Out 3") << "channel 1 of the active outputs 0 and 2";
        EXPECT_EQ (log[i].at ("Frame"), frames[i]);
        EXPECT_EQ (log[i].at ("FPS"), "25");
        EXPECT_EQ (log[i].at ("DF"), "False");
    }

    // The first frame leaves after its 30 ms of leading silence.
    EXPECT_EQ (log[0].at ("Time"), formatLogTime (wallClock + 30).c_str());
    EXPECT_EQ (log[0].at ("ExactTime"), juce::String (((juce::int64) counter + 30) * 10));
}

TEST_F (LtcSenderLogTest, BusyLogKeepsRecordsUntilItAcceptsThemInOrder)
{
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false;

    std::thread holder ([&]
                        {
                            const juce::ScopedLock busy (top->getEventLog().getLock());
                            std::unique_lock<std::mutex> l (m);
                            locked = true;
                            cv.notify_all();
                            cv.wait (l, [&] { return release; }); });

    {
        std::unique_lock<std::mutex> l (m);
        cv.wait (l, [&]
                 { return locked; });
    }

    rig->start (0);
    renderMs (200);
    rig->sender.flushLog();
    EXPECT_TRUE (rows().empty());

    {
        std::lock_guard<std::mutex> l (m);
        release = true;
    }
    cv.notify_all();
    holder.join();

    renderMs (100);
    rig->sender.flushLog();

    const auto log = rows();
    ASSERT_GE (log.size(), 7u);
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ (log[i].at ("Frame"), formatTimecode (labelOf ((int) i, fps25)).c_str());
}

TEST_F (LtcSenderLogTest, FramesRenderedOutsideAModuleAreDropped)
{
    rig->sender.setOwner (nullptr);

    rig->start (0);
    renderMs (100);
    rig->sender.handlePostedFrames();

    rig->sender.setOwner (&module);
    rig->sender.flushLog();

    EXPECT_TRUE (rows().empty());
}
