/*
 * Tests LtcReceiver on audio from LibltcPeer and from HalfCycleWriter, fed block by block through
 * LtcReceiverRig, which collects what the receiver publishes after each block. They cover
 * label-for-label decoding at every sample rate, frame rate and edge shape, and half-cycle length
 * and amplitude edge cases. They also cover which input channels decode, how decoded frames become
 * log records for an owning module, dither, NaN and block sizes, and how closely a frame's
 * reported start matches its first edge. Throughout, the first published frame is measured from
 * the start of the audio, so its rate is not a real one.
 */
#include "codecs/ltc/LtcReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "app/TopComponent.h"
#include "codecs/ltc/LibltcPeer.h"
#include "codecs/ltc/LtcReceiverRig.h"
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

// The receiver starts listening a little before the signal does.
std::vector<float> afterSilence (std::vector<float> audio, double sampleRate)
{
    // A tenth of a second of silence, 4,800 samples at 48 kHz.
    audio.insert (audio.begin(), (size_t) (sampleRate / 10), 0.0f);
    return audio;
}

bool isRealRate (int fps)
{
    // 29.97 is published as 30, so a rate other than 24, 25 and 30 marks a frame measured over a
    // wrong span.
    return fps == 24 || fps == 25 || fps == 30;
}

// Biphase-mark audio built half-cycle by half-cycle, so that a test can put
// exact lengths, strays and fragments where it wants them.
class HalfCycleWriter
{
public:
    HalfCycleWriter (int shortLength, int longLength, float amplitude)
        : shortLength (shortLength)
        , longLength (longLength)
        , amplitude (amplitude)
    {
        // 100 silent samples come first, so the first half-cycle starts with a crossing out of
        // silence.
        audio.assign (100, 0.0f);
    }

    void halfCycle (int length)
    {
        // Flipping the level on every call puts exactly one zero crossing at the start of each
        // half-cycle.
        level = -level;
        audio.insert (audio.end(), (size_t) length, level * amplitude);
    }

    void bit (int value)
    {
        // Biphase mark: a 1 is two short half-cycles and a 0 one long one, so every bit starts
        // with a crossing and a 1 has one more in its middle.
        if (value != 0)
        {
            halfCycle (shortLength);
            halfCycle (shortLength);
        }
        else
        {
            halfCycle (longLength);
        }
    }

    // Bit n is read from byte n / 8 at bit n % 8, the layout frameBits returns; [from, to) is
    // half-open so a test can splice between any two bits.
    void bits (const std::array<std::uint8_t, 10>& frame, int from = 0, int to = 80)
    {
        for (int n = from; n < to; ++n)
            bit ((frame[(size_t) (n / 8)] >> (n % 8)) & 1);
    }

    // Ends the last half-cycle with one more crossing, then silence.
    std::vector<float> finish()
    {
        // Without this extra long half-cycle the frame's last bit would have no closing crossing.
        halfCycle (longLength);
        audio.insert (audio.end(), 100, 0.0f);
        return audio;
    }

    // Public so a test can write single half-cycles of the same lengths.
    const int shortLength, longLength;

private:
    const float amplitude;
    float level = -1.0f;
    std::vector<float> audio;
};

int bitOf (const std::array<std::uint8_t, 10>& frame, int n)
{
    return (frame[(size_t) (n / 8)] >> (n % 8)) & 1;
}
} // namespace

TEST (LtcReceiverTest, DecodesLibltcLabelForLabelAtEveryRateSampleRateAndEdge)
{
    for (const double sampleRate : allSampleRates)
    {
        for (const auto rate : allRates)
        {
            for (const bool hardEdges : { true, false })
            {
                SCOPED_TRACE (nameOf (sampleRate, rate) + (hardEdges ? " hard edges" : " filtered edges"));

                // Runs through 00:10:00.00, a tenth minute that keeps its labels at 29.97.
                const auto signal = LibltcPeer::encode (sampleRate, rate, { 0, 9, 59, (std::uint8_t) (rate.fps - 20) }, 40, hardEdges);

                LtcReceiverRig rig (sampleRate);
                const auto published = rig.feed (afterSilence (signal.audio, sampleRate));
                ASSERT_GE (published.size(), 2u);

                EXPECT_LT (published[0].fps, 24) << "the first frame is measured from the start of the silence";
                EXPECT_EQ (published[0].frameCount, 0) << "and leaves the position alone";
                EXPECT_EQ (published[0].positionMs, 0);

                std::vector<int> counts;
                for (const auto& label : signal.labels)
                    counts.push_back (frameCountOf (label, rate.fps));

                // The receiver may lock on a frame or two late, so the first real frame's count is
                // looked up among the labels and must be one of the first three.
                const auto at = std::find (counts.begin(), counts.end(), published[1].frameCount);
                ASSERT_NE (at, counts.end());
                const auto first = (size_t) (at - counts.begin());
                EXPECT_LE (first, 2u);

                for (size_t i = 1; i < published.size(); ++i)
                {
                    // published[1] matches label `first`, so published[i] matches label first + i
                    // − 1.
                    const auto n = first + i - 1;
                    ASSERT_LT (n, counts.size());
                    SCOPED_TRACE (formatTimecode (signal.labels[n]).c_str());

                    EXPECT_EQ (published[i].frameCount, counts[n]);
                    EXPECT_EQ (published[i].positionMs, millisecondsOf (signal.labels[n], rate));
                    EXPECT_EQ (published[i].fps, rate.fps);
                    EXPECT_EQ (published[i].dropFrame, rate.dropFrame);
                }

                // At most the last frame is missing: no crossing may follow its last half-cycle.
                const auto lastDecoded = first + published.size() - 2;
                EXPECT_GE (lastDecoded + 2, counts.size());

                if (rate.dropFrame)
                {
                    const auto tenMinutes = std::find_if (published.begin(), published.end(), [] (const auto& p)
                                                          { return p.frameCount == 18000; });
                    ASSERT_NE (tenMinutes, published.end());
                    // 00:10:00.00 is count 18,000, but the 18 labels dropped in minutes 1 to 9
                    // leave 17,982 frames: 17,982 × 1001 / 30 = 599,999.4 ms, truncated.
                    EXPECT_EQ (tenMinutes->positionMs, 599'999);
                }

                // The rig fills the outputs with 0.75 before every block; the receiver must leave
                // them all at zero.
                EXPECT_TRUE (rig.outputsSilent);
            }
        }
    }
}

TEST (LtcReceiverTest, HalfCycleEdgeCases)
{
    enum class Change
    {
        none,
        extraHalfCycleBeforeAOne, // `length` samples inserted before the first 1 from bit 16 on
        oneSplitAroundAZero,      // bits 65-66 (0, 1) sent as short, long, short
        syncWordFortyBitsLater,   // 24 zeros and a sync word after the changed frame
    };

    enum class Expect
    {
        everyFrame,
        noFrame,
        changedFrameWrong,
    };

    struct Case
    {
        const char* name;
        double sampleRate;
        int shortLength, longLength;
        float amplitude;
        Change change;
        int length;
        Expect expect;
    };

    // 1600 samples a frame at 48 kHz and 3200 at 96 kHz (30 fps); 1760 at 44.1 kHz (25 fps).
    const Case cases[] = {
        { "peak 0.01 stays inside the gate", 48000, 10, 20, 0.01f, Change::none, 0, Expect::noFrame },
        { "peak 0.02 passes the gate", 48000, 10, 20, 0.02f, Change::none, 0, Expect::everyFrame },
        { "16 samples at 48 kHz give no bit", 48000, 10, 20, 0.5f, Change::extraHalfCycleBeforeAOne, 16, Expect::everyFrame },
        { "17 samples at 48 kHz give no bit", 48000, 10, 20, 0.5f, Change::extraHalfCycleBeforeAOne, 17, Expect::everyFrame },
        { "18 samples at 48 kHz are a 0", 48000, 10, 20, 0.5f, Change::extraHalfCycleBeforeAOne, 18, Expect::changedFrameWrong },
        { "14 samples at 44.1 kHz give no bit", 44100, 11, 22, 0.5f, Change::extraHalfCycleBeforeAOne, 14, Expect::everyFrame },
        { "15 samples at 44.1 kHz give no bit", 44100, 11, 22, 0.5f, Change::extraHalfCycleBeforeAOne, 15, Expect::everyFrame },
        { "16 samples at 44.1 kHz are a 0", 44100, 11, 22, 0.5f, Change::extraHalfCycleBeforeAOne, 16, Expect::changedFrameWrong },
        { "32 samples at 96 kHz give no bit", 96000, 20, 40, 0.5f, Change::extraHalfCycleBeforeAOne, 32, Expect::everyFrame },
        { "34 samples at 96 kHz give no bit", 96000, 20, 40, 0.5f, Change::extraHalfCycleBeforeAOne, 34, Expect::everyFrame },
        { "a waiting short half-cycle outlives a long one", 48000, 10, 20, 0.5f, Change::oneSplitAroundAZero, 0, Expect::everyFrame },
        { "a sync word 40 bits after a frame is no frame", 48000, 10, 20, 0.5f, Change::syncWordFortyBitsLater, 0, Expect::everyFrame },
    };

    // Each signal holds eight frames, 00:00:10.00 to .07, and only frame 3 is changed. The lengths
    // follow from 1,600 samples / 80 bits = 20 a bit at 48 kHz and 30 fps, so long 20 and short
    // 10. 96 kHz doubles both, and 44.1 kHz at 25 fps uses 22 and 11. The inserted half-cycle
    // lengths sit just below and just above the length at which a stray starts to count as a 0.
    constexpr int frames = 8;
    constexpr size_t changed = 3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Only the 44.1 kHz cases run at 25 fps.
        const FrameRate rate = c.sampleRate == 44100 ? fps25 : fps30;
        HalfCycleWriter writer (c.shortLength, c.longLength, c.amplitude);
        std::vector<int> counts;

        for (size_t f = 0; f < frames; ++f)
        {
            const Timecode label { 0, 0, 10, (std::uint8_t) f };
            const auto bits = LibltcPeer::frameBits (label, rate);
            counts.push_back (frameCountOf (label, rate.fps));

            if (f != changed || c.change == Change::none)
            {
                writer.bits (bits);
                continue;
            }

            switch (c.change)
            {
                case Change::extraHalfCycleBeforeAOne:
                {
                    // The first 1 at or after bit 16 is found, and the extra half-cycle goes just
                    // before its two short halves.
                    int one = 16;
                    while (bitOf (bits, one) == 0)
                        ++one;

                    writer.bits (bits, 0, one);
                    writer.halfCycle (c.length);
                    writer.bits (bits, one);
                    break;
                }

                case Change::oneSplitAroundAZero:
                    // The 0 at bit 65 and the 1 at 66 would be long, short, short; here the same
                    // 40 samples come as short, long, short, and the frame must still decode.
                    writer.bits (bits, 0, 65);
                    writer.halfCycle (writer.shortLength);
                    writer.halfCycle (writer.longLength);
                    writer.halfCycle (writer.shortLength);
                    writer.bits (bits, 67);
                    break;

                case Change::syncWordFortyBitsLater:
                    // After the whole frame, 24 zeros and bits 64 to 79 place a second sync word
                    // 40 bits after the first. It must not end a frame, so frame 4 is measured
                    // from frame 3's end and published with a rate below 24.
                    writer.bits (bits);
                    for (int i = 0; i < 24; ++i)
                        writer.bit (0);
                    writer.bits (bits, 64, 80);
                    break;

                case Change::none:
                    break;
            }
        }

        LtcReceiverRig rig (c.sampleRate);
        const auto published = rig.feed (writer.finish());

        if (c.expect == Expect::noFrame)
        {
            EXPECT_TRUE (published.empty());
            continue;
        }

        // All eight frames are published because finish closes the last one; frame 0 is measured
        // from the leading silence and is not checked.
        ASSERT_EQ (published.size(), (size_t) frames);

        for (size_t f = 1; f < frames; ++f)
        {
            SCOPED_TRACE ("frame " + std::to_string (f));
            const bool measuredOverTwoFrames = c.change == Change::syncWordFortyBitsLater && f == changed + 1;
            const bool shouldMatch = ! (c.expect == Expect::changedFrameWrong && f == changed);

            if (measuredOverTwoFrames)
                EXPECT_LT (published[f].fps, 24);
            else if (shouldMatch)
                EXPECT_EQ (published[f].frameCount, counts[f]);
            else
                EXPECT_TRUE (published[f].frameCount != counts[f] || ! isRealRate (published[f].fps));
        }
    }
}

TEST (LtcReceiverTest, DecodesOnlyFromAValidChannel)
{
    struct Case
    {
        int channel;
        bool decodes;
    };

    // 0 and 1 are the rig's two inputs. 2 and −1 name none, and then nothing decodes even though
    // the rig puts the signal on input 0.
    const Case cases[] = { { 0, true }, { 1, true }, { 2, false }, { -1, false } };
    const auto signal = LibltcPeer::encode (48000, fps25, { 1, 0, 0, 0 }, 10, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel);

        LtcReceiverRig rig (48000);
        rig.receiver.inputChannel = c.channel;
        const auto published = rig.feed (signal.audio);

        // Ten frames give at least eight published ones when decoding works.
        EXPECT_EQ (published.size() >= 8, c.decodes);
        EXPECT_EQ (published.empty(), ! c.decodes);
        EXPECT_TRUE (rig.outputsSilent);
    }
}

namespace
{
// A minimal CodecOwner whose log host the test sets, with a fixed name so records can be checked
// by source.
struct TestReceiverModule : CodecOwner
{
    LogHost* getLogHost() override { return host; }
    juce::String getModuleName() const override { return "Receiver 1"; }

    LogHost* host = nullptr;
};
} // namespace

TEST (LtcReceiverTest, EveryDecodedFrameBecomesAnInRecord)
{
    TimeSource::TestClock clock;
    TempFolder temp;
    auto folders = temp.appFolders();
    folders.createMissing();
    TopComponent top (folders);

    auto& devices = top.getAudioDeviceManager();
    // The fake type offers Desk A and Desk B as inputs and only Desk B as output; both sides are
    // set to Desk B so the record's source info can name it.
    devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Desk A", "Desk B" }, juce::StringArray { "Desk B" }));
    devices.setCurrentAudioDeviceType ("Fake", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = "Desk B";
    setup.outputDeviceName = "Desk B";
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());

    TestReceiverModule module;
    LtcReceiverRig rig (48000);
    module.host = &top;
    rig.receiver.setOwner (&module);
    // Channel index 1 appears in the source info as In 2.
    rig.receiver.inputChannel = 1;

    const auto signal = LibltcPeer::encode (48000, fps25, { 10, 0, 0, 0 }, 4, true);
    const auto wallClock = TimeSource::wallClockMs();
    const auto counter = TimeSource::millisecondCounter();
    // Four frames give three published ones, the last having no crossing after it. The rig's clock
    // is unset, so the test clock stays still and every record carries the same wall time and
    // exact time, counter × 10 + 5.
    ASSERT_EQ (rig.feed (afterSilence (signal.audio, 48000)).size(), 3u);

    // Posted frames become records in pendingLogEntries only when this is called.
    rig.receiver.handlePostedFrames();
    auto& records = rig.receiver.pendingLogEntries;
    ASSERT_EQ (records.size(), 3);

    for (int i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& r = *records[i];
        EXPECT_EQ (r.inOut, "In");
        EXPECT_EQ (r.source, "Receiver 1");
        EXPECT_EQ (r.type, "SMPTE LTC");
        EXPECT_EQ (r.sourceInfo, "Desk B - In 2");
        EXPECT_EQ (r.frame, formatTimecode (signal.labels[(size_t) i]).c_str());
        EXPECT_EQ (r.fps, i == 0 ? "-" : "25") << "the first frame has no real rate yet";
        EXPECT_EQ (r.dropFrame, "False");
        EXPECT_EQ (r.time, formatLogTime (wallClock).c_str());
        EXPECT_EQ (r.exactTime, (juce::int64) counter * 10 + 5);
    }

    rig.receiver.setOwner (nullptr);
    rig.feed (LibltcPeer::encode (48000, fps25, { 10, 0, 0, 4 }, 3, true).audio);
    rig.receiver.handlePostedFrames();
    EXPECT_EQ (records.size(), 3) << "frames decoded outside a module are not logged";
}

// Whatever the blocks, a crossing is found on the sample where it lies: dither
// inside the gate at every edge and samples that are not numbers change
// nothing, while dither just through the gate makes half-cycles of its own and
// breaks the frames. The float nearest 0.015 scales to just below 0.15, the
// next one up to just above.
TEST (LtcReceiverTest, EdgeDitherAndBlockSizesDecodeAlike)
{
    constexpr double sampleRate = 48000.0;
    const auto signal = LibltcPeer::encode (sampleRate, fps25, { 1, 0, 0, 0 }, 12, true);

    struct Case
    {
        const char* name;
        float dither;
        bool decodes;
    };

    const Case cases[] = {
        { "dither inside the gate", 0.015f, true },
        { "dither through the gate", std::nextafter (0.015f, 1.0f), false },
    };

    for (const auto& c : cases)
    {
        // Every half-cycle begins with one sample of +d in its own sign and six
        // of -d, and its tenth sample, if it has one, is NaN. Inside the gate
        // the run stays unarmed until the signal proper comes; through it, the
        // six samples are a short half-cycle of their own.
        const auto clean = afterSilence (signal.audio, sampleRate);
        auto audio = clean;
        for (size_t k = 1; k + 10 < clean.size(); ++k)
        {
            // Only true crossings between two nonzero samples are changed, so the leading silence
            // stays untouched.
            if (clean[k - 1] == 0.0f || clean[k] == 0.0f || (clean[k - 1] > 0.0f) == (clean[k] > 0.0f))
                continue;

            const float sign = clean[k] > 0.0f ? 1.0f : -1.0f;
            // longRun is true when the clean half-cycle covers samples k to k + 9, so the NaN
            // lands inside it.
            const bool longRun = std::all_of (clean.begin() + (long) k, clean.begin() + (long) k + 10, [sign] (float s)
                                              { return s * sign > 0.0f; });
            audio[k] = sign * c.dither;
            std::fill (audio.begin() + (long) k + 1, audio.begin() + (long) k + 7, -sign * c.dither);
            if (longRun)
                audio[k + 9] = std::numeric_limits<float>::quiet_NaN();
        }

        // Blocks of one sample put every sample in its own callback, so a crossing split across
        // blocks must still be found on its sample.
        for (const int blockSize : { 1, 3, 4, 5, 256, 512, 1024 })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (blockSize));
            LtcReceiverRig rig (sampleRate);
            const auto published = rig.feed (audio, blockSize);

            std::vector<int> counts;
            for (size_t i = 1; i < published.size(); ++i)
                counts.push_back (published[i].frameCount);

            std::vector<int> expected;
            // Expected counts leave out label 0, measured from the silence, and the last label,
            // which no crossing closes.
            for (size_t i = 1; i + 1 < signal.labels.size(); ++i)
                expected.push_back (frameCountOf (signal.labels[i], 25));

            if (c.decodes)
                EXPECT_TRUE (std::includes (counts.begin(), counts.end(), expected.begin(), expected.end()))
                    << "decoded " << counts.size() << " of " << expected.size() << " frames";
            else
                EXPECT_FALSE (std::includes (counts.begin(), counts.end(), expected.begin(), expected.end()));
        }
    }
}

// A label is decoded a frame after its frame began; what the receiver hands
// the frame loop is when that frame's first edge was captured, to the sample,
// whatever the device's blocks and however its sample clock runs against
// the program's.
TEST (LtcReceiverTest, EachFrameBeganWhenItsFirstEdgeWasCaptured)
{
    struct Case
    {
        const char* name;
        double clockSpeed;
        int blockSize;
    };

    const Case cases[] = {
        { "device on time", 1.0, 256 },
        { "program clock 0.05 % fast", 1.0005, 512 },
        { "program clock 0.05 % slow, large blocks", 0.9995, 1024 },
    };

    TimeSource::TestClock clock;
    const Timecode first { 1, 0, 0, 0 };
    // 48 kHz at 25 fps: frame i of the signal starts on sample 1920 i.
    const auto signal = LibltcPeer::encode (48000, fps25, first, 25 * 20, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LtcReceiverRig rig (48000);
        // Before each block the rig moves the shared test clock by the block's length times
        // clockSpeed. The clock is shared across cases, so each case reads its own origin.
        rig.clock = &clock;
        rig.clockSpeed = c.clockSpeed;
        const auto origin = TimeSource::highResolutionMs();
        const auto published = rig.feed (signal.audio, c.blockSize);

        double worstMs = 0.0;
        int judged = 0;
        for (const auto& p : published)
        {
            const auto frame = p.frameCount - frameCountOf (first, 25);
            // Frame i began at sample 1,920 i, 40 i ms of device time, scaled to program time by
            // clockSpeed; frame 100 at 1.0005 began 4,002 ms after origin.
            const auto began = origin + frame * 1920 * (1000.0 / 48000.0) * c.clockSpeed;
            // The first 2 s (50 frames) and any frame without a real 25 fps rate are not judged.
            if (p.fps != 25 || began - origin < 2000.0)
                continue;
            worstMs = std::max (worstMs, std::abs (p.frameBeganMs - began));
            ++judged;
        }

        // About 450 of the 500 frames remain after the first two seconds, so more than 400 must be
        // judged.
        EXPECT_GT (judged, 400);
        // 0.05 ms is 2.4 samples at 48 kHz.
        EXPECT_LT (worstMs, 0.05) << "two or three samples";
    }
}
