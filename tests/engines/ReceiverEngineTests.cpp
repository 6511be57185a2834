#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Timecode.h"
#include "core/TimeSource.h"
#include "engines/ReceiverEngine.h"
#include "engines/SenderClock.h"

// The receiver's engine on a test clock, fed frames as its owner reads them
// from a decoder: no card, no board, no display.
namespace
{
constexpr int frameMs = 40; // 25 fps
const int tenOClock = frameCountOf ({ 10, 0, 0, 0 }, 25);
const int oneHour = 25 * 3600;

int positionOf (int count)
{
    return millisecondsOf (splitFrameCount (count, 25), fps25);
}

// Every call the engine makes to its outputs, with the engine's state at that moment.
struct RecordingOutputs : ReceiverOutputs
{
    struct Call
    {
        char kind; // 't'akeOver, 's'tart, 'r'elease
        int positionMs;
        bool live;
    };

    const ReceiverEngine* engine = nullptr;
    std::vector<Call> calls;

    void record (char kind) { calls.push_back ({ kind, engine->getPositionMs(), engine->isRunning() }); }
    void takeOver() override { record ('t'); }
    void start() override { record ('s'); }
    void release() override { record ('r'); }

    std::string kinds() const
    {
        std::string s;
        for (const auto& c : calls)
            s += c.kind;
        return s;
    }
};

// A frame is published as a decoder publishes it (with the counter at that
// moment as its frame time) and read on the next 1 ms tick; the engine ticks
// every millisecond in between.
struct ReceiverEngineTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    RecordingOutputs outputs;
    std::unique_ptr<ReceiverEngine> engine;
    InputReading next;
    std::uint32_t lastFrameTime = 0;
    ReceiverEngine::Outcome lastOutcome;

    void SetUp() override { rebuild(); }

    void rebuild()
    {
        outputs.calls.clear();
        engine = std::make_unique<ReceiverEngine> (clock, outputs, "Receiver 1");
        outputs.engine = engine.get();
        engine->setInputMode (ReceiverEngine::audioMode);
    }

    void publish (int count, int fps = 25)
    {
        lastFrameTime = clock.millisecondCounter();
        next = { true, FrameRate { fps, false }, count, fps == 25 ? positionOf (count) : 0, lastFrameTime };
    }

    void tick (int ms)
    {
        for (int i = 0; i < ms; ++i)
        {
            clock.advance (1);
            next.lastFrameTime = lastFrameTime;
            lastOutcome = engine->tick (next);
            next = {};
        }
    }

    void frame (int count, int fps = 25)
    {
        publish (count, fps);
        tick (frameMs);
    }

    // Frames first ... first + n - 1; returns the count after the last.
    int frames (int first, int n)
    {
        for (int i = 0; i < n; ++i)
            frame (first + i);
        return first + n;
    }

    // Locks with a 0.1 s pre-roll (four frames) and returns the next count.
    int lockQuickly (int first)
    {
        engine->setPreRoll (1);
        const auto after = frames (first, 4);
        EXPECT_TRUE (engine->isRunning());
        return after;
    }

    const Roller& roller() const { return engine->getRoller(); }
};
} // namespace

TEST_F (ReceiverEngineTest, PreRollCountsFramesThenLocksAndStartsTheOutputs)
{
    struct Case
    {
        int preRollTenths;
        int framesToCount; // the first frame starts the pre-roll; every later frame counts one
    };

    for (const auto& c : { Case { 10, 30 }, Case { 1, 3 }, Case { 100, 303 } })
    {
        SCOPED_TRACE (c.preRollTenths);
        rebuild();
        ASSERT_TRUE (engine->setPreRoll (c.preRollTenths));

        frame (tenOClock);
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::preRoll) << "from the first frame";
        EXPECT_EQ (engine->getPositionMs(), positionOf (tenOClock));

        const auto last = frames (tenOClock + 1, c.framesToCount - 1);
        EXPECT_FALSE (engine->isRunning()) << "one frame short of the lock";
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::preRoll);
        EXPECT_TRUE (outputs.calls.empty());

        frame (last);
        EXPECT_TRUE (engine->isRunning());
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::running);
        EXPECT_EQ (engine->getLockedPositionMs(), positionOf (last));
        EXPECT_EQ (engine->getLockedFrameCount(), last);
        ASSERT_EQ (outputs.kinds(), "ts") << "the outputs take the position, then start";
        EXPECT_EQ (outputs.calls[0].positionMs, positionOf (last));
        EXPECT_FALSE (outputs.calls[0].live) << "taken over before the input is live";
        EXPECT_TRUE (outputs.calls[1].live);
    }
}

// A tick reads the decoder of the chosen input and takes its frame once; the
// other decoders' frames are left where they are.
TEST_F (ReceiverEngineTest, TicksReadOnlyTheChosenDecoder)
{
    struct Case
    {
        const char* name;
        int mode;
        bool ltcRead;
        bool mtcRead;
    };

    const Case cases[] = {
        { "audio", ReceiverEngine::audioMode, true, false },
        { "midi", ReceiverEngine::midiMode, false, true },
        { "none", ReceiverEngine::noMode, false, false },
    };

    // As a decoder's thread publishes a frame: the flag last.
    const auto publishTo = [this] (auto& decoder, int count)
    {
        decoder.fps = 25;
        decoder.dropFrame = false;
        decoder.frameCount = count;
        decoder.positionMs = positionOf (count);
        decoder.lastFrameTime = clock.millisecondCounter();
        decoder.newFrame = true;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rebuild();
        engine->setInputMode (c.mode);
        auto& ltc = engine->getLtcReceiver();
        auto& mtc = engine->getMtcReceiver();
        publishTo (ltc, tenOClock);
        publishTo (mtc, tenOClock + oneHour);

        clock.advance (1);
        engine->tick();
        EXPECT_EQ (ltc.newFrame.load(), ! c.ltcRead);
        EXPECT_EQ (mtc.newFrame.load(), ! c.mtcRead);
        EXPECT_EQ (engine->getStatus(), c.ltcRead || c.mtcRead ? ReceiverStatus::preRoll : ReceiverStatus::stopped);
        EXPECT_EQ (engine->getPositionMs(), c.ltcRead ? positionOf (tenOClock) : c.mtcRead ? positionOf (tenOClock + oneHour)
                                                                                           : 0);

        clock.advance (1);
        engine->tick();
        EXPECT_EQ (roller().isArming(), c.ltcRead || c.mtcRead) << "a frame read once is not read again";
    }
}

TEST_F (ReceiverEngineTest, PreRollRestartsOnBadSteps)
{
    struct Case
    {
        const char* name;
        std::vector<int> steps; // frame count steps after the first frame, 0 for a repeat
        int expectedStatus;
        bool expectedArming;
    };

    const Case cases[] = {
        { "stepsOfOneToFourCount", { 1, 4, 2 }, ReceiverStatus::preRoll, true },
        { "stepBackAbandons", { 1, -1 }, ReceiverStatus::stopped, false },
        { "standingStillAbandons", { 1, 0 }, ReceiverStatus::stopped, false },
        { "jumpOfFiveAbandons", { 1, 5 }, ReceiverStatus::stopped, false },
        { "nextFrameStartsAgain", { 1, 5, 1 }, ReceiverStatus::preRoll, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rebuild();

        int count = tenOClock;
        frame (count);
        for (auto step : c.steps)
            frame (count += step);

        EXPECT_EQ (engine->getStatus(), c.expectedStatus);
        EXPECT_EQ (roller().isArming(), c.expectedArming);
        EXPECT_EQ (engine->getInputState(), ReceiverEngine::stopped);
        EXPECT_EQ (engine->getPositionMs(), positionOf (count)) << "the last frame's position is shown either way";
        EXPECT_TRUE (outputs.calls.empty());
    }
}

TEST_F (ReceiverEngineTest, FrameWithoutARealRateCountsButShowsNothing)
{
    engine->setPreRoll (1);

    // The decoder measures a tiny rate on the first frame after silence and keeps its previous count.
    frame (tenOClock - 1, 3);
    EXPECT_EQ (engine->getStatus(), ReceiverStatus::stopped);
    EXPECT_TRUE (roller().isArming());

    frames (tenOClock, 3);
    EXPECT_TRUE (engine->isRunning()) << "three counted frames after the one without a rate";
}

TEST_F (ReceiverEngineTest, SilenceInterruptsAfter101MsAndStopsAfterTheAfterRoll)
{
    struct Case
    {
        int afterRollTenths;
    };

    for (const auto& c : { Case { 10 }, Case { 5 }, Case { 2 } })
    {
        SCOPED_TRACE (c.afterRollTenths);
        outputs.calls.clear();
        ASSERT_TRUE (engine->setAfterRoll (c.afterRollTenths));
        lockQuickly (tenOClock);
        const auto lastFrameAt = lastFrameTime;
        const auto silence = [&]
        { return (int) (clock.millisecondCounter() - lastFrameAt); };

        tick (100 - silence());
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::running);
        tick (1);
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::interrupted);

        tick (c.afterRollTenths * 100 - silence());
        EXPECT_TRUE (engine->isRunning()) << "the after-roll has not run out";
        EXPECT_EQ (outputs.kinds(), "ts");

        tick (2);
        EXPECT_FALSE (engine->isRunning());
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::stopped);
        EXPECT_TRUE (lastOutcome.stopped);
        ASSERT_EQ (outputs.kinds(), "tsr");
        EXPECT_FALSE (outputs.calls[2].live) << "released once no longer live";

        tick (2000);
        EXPECT_EQ (outputs.kinds(), "tsr") << "released once";
    }
}

TEST_F (ReceiverEngineTest, SignalBackWithinTheAfterRollRunsOn)
{
    auto count = lockQuickly (tenOClock);
    const auto positionBefore = engine->getPositionMs();

    // 200 ms without frames; the source runs on meanwhile.
    tick (200 - frameMs);
    EXPECT_EQ (engine->getStatus(), ReceiverStatus::interrupted);
    count += 200 / frameMs - 1;

    frames (count, 3);
    EXPECT_EQ (engine->getStatus(), ReceiverStatus::running);
    EXPECT_TRUE (engine->isRunning());
    EXPECT_EQ (roller().getMismatchCount(), 0) << "the position ran on through the gap";
    EXPECT_EQ (engine->getPositionMs(), positionBefore + 200 - frameMs + 3 * frameMs);
    EXPECT_EQ (outputs.kinds(), "ts");
}

// Frames within two frames of the running position agree with it; three
// disagreeing frames in a row are ignored, the fourth starts a new pre-roll,
// and a confirmed one re-locks: the outputs take the new position while the
// input stays live.
TEST_F (ReceiverEngineTest, ChaseWithinTheWindowAndRelockBeyondIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> offsets; // of each frame from the running position's count
        int expectedMismatches;
        bool expectedArming;
        const char* expectedCalls;
    };

    const Case cases[] = {
        { "alternatingTwo", { 2, -2, 2, -2, 2, -2 }, 0, false, "ts" },
        { "twoAhead", { 2, 2, 2, 2, 2, 2 }, 0, false, "ts" },
        { "threeAhead", { 3, 3 }, 2, false, "ts" },
        { "oneWrongFrameForgotten", { 3, 0 }, 0, false, "ts" },
        { "threeDisagreeingAreIgnored", { oneHour, oneHour, oneHour }, 3, false, "ts" },
        { "theFourthStartsAPreRoll", { oneHour, oneHour, oneHour, oneHour }, 4, true, "ts" },
        // With a 0.1 s pre-roll a jump is confirmed by three counted steps after the first.
        { "aConfirmedJumpRelocks", { oneHour, oneHour, oneHour, oneHour, oneHour, oneHour, oneHour }, 7, false, "tst" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->stopWithoutLock();
        outputs.calls.clear();
        auto count = lockQuickly (tenOClock);
        count = frames (count, 3);

        for (auto offset : c.offsets)
            frame (count++ + offset);

        EXPECT_EQ (roller().getMismatchCount(), c.expectedMismatches);
        EXPECT_EQ (roller().isArming(), c.expectedArming);
        EXPECT_EQ (outputs.kinds(), c.expectedCalls);
        EXPECT_TRUE (engine->isRunning());
        EXPECT_EQ (engine->getStatus(), ReceiverStatus::running);
    }

    // The re-lock took the last frame's position, a live input's jump.
    const auto& relock = outputs.calls.back();
    EXPECT_EQ (relock.positionMs, positionOf (engine->getLockedFrameCount()));
    EXPECT_EQ (engine->getLockedFrameCount(), tenOClock + 4 + 3 + 6 + oneHour);
    EXPECT_TRUE (relock.live);

    frames (engine->getLockedFrameCount() + 1, 5);
    EXPECT_EQ (roller().getMismatchCount(), 0) << "chasing the new position";
}

TEST_F (ReceiverEngineTest, OneHourJumpRunsOnUntilConfirmed)
{
    engine->setPreRoll (10);
    auto count = frames (tenOClock, 31);
    ASSERT_TRUE (engine->isRunning());
    count = frames (count, 10);
    const auto runningPosition = engine->getPositionMs();

    count += oneHour;
    count = frames (count, 3 + 1 + 29);
    EXPECT_TRUE (roller().isArming());
    EXPECT_EQ (engine->getPositionMs(), runningPosition + 33 * frameMs) << "runs on through the jump until confirmed";
    EXPECT_EQ (outputs.kinds(), "ts");

    frame (count);
    EXPECT_EQ (engine->getLockedPositionMs(), positionOf (count));
    EXPECT_EQ (outputs.kinds(), "tst");
    EXPECT_EQ (outputs.calls.back().positionMs, positionOf (count));
}

TEST_F (ReceiverEngineTest, LapsedRelockKeepsTheRunningPosition)
{
    auto count = lockQuickly (tenOClock);
    count = frames (count, 3);

    // Four frames an hour away start a re-lock, then the signal stops.
    frames (count + oneHour, 4);
    ASSERT_TRUE (roller().isArming());
    const auto runningPosition = engine->getPositionMs();

    tick (150);
    EXPECT_FALSE (roller().isArming());
    EXPECT_EQ (engine->getStatus(), ReceiverStatus::interrupted);
    EXPECT_EQ (engine->getPositionMs(), runningPosition + 150) << "not the unconfirmed frame's position";
    EXPECT_TRUE (engine->isRunning());
    EXPECT_EQ (outputs.kinds(), "ts") << "the outputs keep the position they were given";
}

// Between frames the position runs on the clock, millisecond by millisecond,
// also across the 32-bit counter's wrap; the frame count the chase compares
// with follows it.
TEST_F (ReceiverEngineTest, PositionCountsOnTheClockBetweenFrames)
{
    struct Case
    {
        const char* name;
        std::uint32_t counterAtStart;
    };

    const Case cases[] = { { "ordinary", 5000 }, { "acrossTheCounterWrap", 0xFFFFFFFFu - 200 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->stopWithoutLock();
        clock.setMillisecondCounter (c.counterAtStart);
        lastFrameTime = c.counterAtStart;

        const auto count = lockQuickly (tenOClock);
        const auto lockedAt = engine->getLockedPositionMs();
        EXPECT_EQ (lockedAt, positionOf (count - 1));
        EXPECT_EQ (engine->getPositionMs(), lockedAt + frameMs - 2) << "taken one tick after the frame, run on since";

        for (int ms : { 1, 37, 60 })
        {
            const auto before = engine->getPositionMs();
            tick (ms);
            EXPECT_EQ (engine->getPositionMs(), before + ms);
        }
        EXPECT_EQ (engine->getRunningFrameCount(), frameCountFromMilliseconds (engine->getPositionMs(), fps25));
        EXPECT_TRUE (engine->isRunning());
    }
}

TEST_F (ReceiverEngineTest, StoppingWithoutLockReleasesOnceAndForgetsTheLock)
{
    auto count = lockQuickly (tenOClock);

    const auto outcome = engine->stopWithoutLock();
    EXPECT_TRUE (outcome.stopped);
    EXPECT_FALSE (engine->isRunning());
    EXPECT_EQ (engine->getStatus(), ReceiverStatus::stopped);
    EXPECT_EQ (outputs.kinds(), "tsr");

    tick (1);
    EXPECT_FALSE (engine->isRunning()) << "the next tick does not start again from the last frame";
    EXPECT_FALSE (engine->stopWithoutLock().stopped) << "nothing left to release";
    EXPECT_EQ (outputs.kinds(), "tsr");

    // Frames that follow lock again through a whole pre-roll.
    count = frames (count, 3);
    EXPECT_FALSE (engine->isRunning());
    frame (count);
    EXPECT_TRUE (engine->isRunning());
    EXPECT_EQ (outputs.kinds(), "tsrts");
}

TEST_F (ReceiverEngineTest, RollsOutsideATenthToTenSecondsAreRefused)
{
    struct Case
    {
        int tenths;
        bool accepted;
    };

    const Case cases[] = { { 0, false }, { -5, false }, { 101, false }, { 1, true }, { 100, true }, { 25, true } };

    int expected = ReceiverEngine::defaultRoll;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tenths);
        EXPECT_EQ (engine->setPreRoll (c.tenths), c.accepted);
        EXPECT_EQ (engine->setAfterRoll (c.tenths), c.accepted);
        if (c.accepted)
            expected = c.tenths;
        EXPECT_EQ (engine->getPreRoll(), expected);
        EXPECT_EQ (engine->getAfterRoll(), expected);
    }
}

TEST_F (ReceiverEngineTest, RateIsLabelledOnlyWhileLockedAndReal)
{
    engine->setPreRoll (1);
    frame (tenOClock);
    EXPECT_FALSE (lastOutcome.rateToShow.has_value()) << "not during the pre-roll";

    auto count = frames (tenOClock + 1, 3);
    ASSERT_TRUE (engine->isRunning());
    ASSERT_TRUE (lastOutcome.rateToShow.has_value());
    EXPECT_EQ (lastOutcome.rateToShow->fps, 25);

    // A frame that measures no real rate leaves the label and the count the
    // chase compares with as they were.
    const auto countBefore = engine->getRunningFrameCount();
    frame (count, 3);
    EXPECT_FALSE (lastOutcome.rateToShow.has_value());
    EXPECT_EQ (engine->getRunningFrameCount(), countBefore);
    EXPECT_TRUE (engine->isRunning());
}

namespace
{
// An output's frame clock routed from the engine, run as its sender thread
// would run it (each frame sent the instant it begins).
struct FollowingOutput : ReceiverOutputs
{
    TimeSource::TestClock& time;
    const ReceiverEngine* engine = nullptr;
    SenderClock clock;
    int takeOvers = 0, refused = 0;
    std::vector<std::pair<int, double>> sent; // label counter, instant

    explicit FollowingOutput (TimeSource::TestClock& t)
        : time (t)
    {
        clock.setRate (fps25);
    }

    void takeOver() override
    {
        ++takeOvers;
        clock.locate (engine->getPositionMs(), time.highResolutionMs());
    }
    void start() override { clock.start (time.highResolutionMs()); }
    void release() override { clock.stop (time.highResolutionMs()); }
    void follow (const FollowPoint& p) override { refused += clock.follow (p.inputMs, p.instantMs, p.speed, time.highResolutionMs()) ? 0 : 1; }

    void sendDue()
    {
        if (! clock.isRunning())
            return;
        for (auto step = clock.next (time.highResolutionMs()); step.due; step = clock.next (time.highResolutionMs()))
            sent.push_back ({ step.counter, step.beginsAtMs });
    }
};
} // namespace

// A source off the machine's rate, its packets arriving with jitter: after
// the lock the output carries consecutive labels for ten minutes, each
// within a millisecond of the source's own edge, is never placed again, and
// when the source stops it runs on at the source's measured rate.
TEST (ReceiverEngineFollow, OutputsFollowADriftingSourceWithoutARelocation)
{
    struct Case
    {
        const char* name;
        double speed;
        double jitterMs;
    };

    for (const auto& c : { Case { "0.25 % fast", 1.0025, 2.0 }, Case { "0.25 % slow", 0.9975, 2.0 }, Case { "50 ppm fast", 1.00005, 2.0 } })
    {
        SCOPED_TRACE (c.name);
        TimeSource::TestClock time { 5000, 5000.0, 1'700'000'000'000 };
        FollowingOutput output { time };
        ReceiverEngine engine { time, output, "Receiver" };
        output.engine = &engine;
        engine.setInputMode (ReceiverEngine::networkMode);
        engine.getArtNetReceiver().listen (false);

        std::mt19937 random { 11 };
        std::uniform_real_distribution<double> jitter (-c.jitterMs, c.jitterMs);
        const auto period = 40.0 / c.speed;
        const double firstEdge = 5010.0;
        const auto edgeOf = [&] (int n)
        { return firstEdge + n * period; };
        const int sourceFrames = (int) (10 * 60 * 25 * c.speed);

        int n = 0;
        double arrival = edgeOf (0) + std::abs (jitter (random));
        const auto stopAt = edgeOf (sourceFrames) + 1500.0;
        while (time.highResolutionMs() < stopAt)
        {
            time.advance (1.0);
            const auto now = time.highResolutionMs();
            output.sendDue();

            InputReading reading;
            if (n < sourceFrames && arrival <= now)
            {
                reading.arrived = true;
                reading.rate = fps25;
                reading.frameCount = tenOClock + n;
                reading.positionMs = positionOf (tenOClock + n);
                reading.frameBeganMs = arrival;
                ++n;
                arrival = std::max (arrival, edgeOf (n) + jitter (random));
            }
            reading.lastFrameTime = (std::uint32_t) (firstEdge + (n - 1) * period);
            engine.tick (reading);
        }

        EXPECT_EQ (output.takeOvers, 1) << "placed once, at the lock";
        EXPECT_EQ (output.refused, 0);
        ASSERT_GT (output.sent.size(), 1000u);

        int skips = 0, repeats = 0;
        double worstMs = 0.0, worstFreewheelMs = 0.0;
        for (size_t i = 1; i < output.sent.size(); ++i)
        {
            const auto [label, at] = output.sent[i];
            skips += label > output.sent[i - 1].first + 1;
            repeats += label <= output.sent[i - 1].first;
            const auto sourceEdge = edgeOf (label - tenOClock);
            const auto errorMs = std::abs (at - sourceEdge);
            if (sourceEdge > firstEdge + 5000.0 && label - tenOClock < sourceFrames)
                worstMs = std::max (worstMs, errorMs);
            else if (label - tenOClock >= sourceFrames)
                worstFreewheelMs = std::max (worstFreewheelMs, errorMs);
        }
        EXPECT_EQ (skips, 0);
        EXPECT_EQ (repeats, 0);
        EXPECT_LE (worstMs, 1.0) << "edges while the source runs";
        EXPECT_LE (worstFreewheelMs, 1.0) << "edges through the after-roll";
        EXPECT_GT (output.sent.back().first - tenOClock, sourceFrames + 20) << "ran on through the after-roll";
    }
}
