/*
 * Tests SenderEngine on its own, with a fake routing host standing in for the routing list and a
 * test clock whose time moves only when a test calls advance. The fixture builds a new engine
 * named "Out" at the 25 fps rate index, and its helpers change the host's feeds and then call the
 * engine in the order the routing list would. runSteps applies a list of actions and checks the
 * active input, running and holding state, last input time and listener reports after each one.
 * The other tests cover offsets and rates, relocation and late-wake logging, HTTP trigger events
 * in Ext mode, the sender thread's frames and scheduling, and which codec each output mode drives.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "codecs/mtc/RecordingMidiOutput.h"
#include "core/TimeSource.h"
#include "engines/SenderEngine.h"
#include "engines/TriggerQueue.h"
#include "support/CapturingLogger.h"
#include "support/FakeAudioDevice.h"
#include "support/Wait.h"

// The engine alone: no card, no window, no workspace. The routing list is a
// fake host, time a TestClock.
namespace
{
struct FakeHost : OutputHost
{
    // Keyed by priority, where a lower key wins: 0 takes over from 1. An input that stops keeps
    // its entry and its time, with live set to false.
    std::map<int, Feed> byPriority;
    std::vector<std::pair<juce::String, juce::String>> renames;

    // Returns a copy of every entry in descending key order. With keys 0 and 1 stored, the engine
    // sees 1 and then 0, so it has to compare priorities itself.
    std::vector<Feed> feeds (const SenderEngine&) const override
    {
        std::vector<Feed> result;
        // Newest routing first, so that the engine cannot rely on the list's order.
        for (auto it = byPriority.rbegin(); it != byPriority.rend(); ++it)
            result.push_back (it->second);
        return result;
    }

    // Records each rename in call order so the rename test can check the old and new names.
    void outputRenamed (const SenderEngine&, const juce::String& from, const juce::String& to) override { renames.push_back ({ from, to }); }

    // Tests switch this on only around the actions under test, so only the events of those actions
    // are queued.
    HttpTriggerSettings http;
    TriggerQueue queue;
    // Both return the host's own members, so the engine and the tests share one settings object
    // and one queue.
    HttpTriggerSettings* triggerSettings() noexcept override { return &http; }
    TriggerQueue* triggerQueue() noexcept override { return &queue; }
};

// Appends one word for each notification. runSteps clears it before each step, so a string like
// "hold start " also shows the order of the calls.
struct RecordingListener : SenderEngine::Listener
{
    juce::String seen;
    void outputStarted() override { seen << "start "; }
    void outputStopped() override { seen << "stop "; }
    void holdingChanged() override { seen << "hold "; }
};

// Rate indices for setFrameRate. The offset cases show that index 0 runs at 24 fps (5000 ms is
// counter 120) and index 2 at 30 fps (61000 ms is counter 1830).
constexpr int at25 = 1;
constexpr int at2997 = 3;

struct SenderEngineTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    FakeHost host;
    RecordingListener listener;
    // Held by pointer so that fresh can destroy the engine and build a new one between the cases
    // of a single test.
    std::unique_ptr<SenderEngine> engine;

    void SetUp() override { fresh(); }

    void fresh()
    {
        // The previous engine is destroyed before the host it was given is cleared.
        engine.reset();
        host.byPriority.clear();
        host.renames.clear();
        host.http.enabled = false;
        // Throws away any trigger events that are still queued.
        host.queue.takeAll();
        listener.seen.clear();
        engine = std::make_unique<SenderEngine> (clock, "Out", nullptr, &host, nullptr);
        engine->setListener (&listener);
        // Every test starts at 25 fps, and the expected counters and frame events assume it.
        engine->setFrameRate (at25);
    }

    // What the routing list tells its outputs when an input starts, moves or stops.
    void start (int priority, int timeMs)
    {
        // The host is updated first, so the feeds already show this input as live. pushInput runs
        // before startInput, so the engine has the input's time when the input starts.
        host.byPriority[priority] = { priority, true, timeMs };
        engine->pushInput (priority, timeMs);
        engine->startInput (priority);
    }
    void push (int priority, int timeMs)
    {
        // Changes only the time and leaves the live flag alone. On a key with no entry, std::map
        // inserts a default entry first, as the logging test's first push does.
        host.byPriority[priority].timeMs = timeMs;
        engine->pushInput (priority, timeMs);
    }
    void stop (int priority)
    {
        // The entry and its time stay in the map, so the engine can still read them after the
        // release.
        host.byPriority[priority].live = false;
        engine->releaseInput (priority);
    }
    // Changes only the host and does not call the engine. A later chooseActiveInput, or the
    // release of the leading input, finds this input there.
    void live (int priority, int timeMs) { host.byPriority[priority] = { priority, true, timeMs }; }

    juce::int64 target() const { return engine->currentTarget(); }
};

// One step of runSteps: an action and the engine state expected after it. inputMs is compared with
// getLastInputTime, and reported must match the listener's text exactly.
struct Expect
{
    const char* name;
    std::function<void (SenderEngineTest&)> act;
    int priority;
    bool running;
    bool holding;
    juce::int64 inputMs;
    const char* reported; // what the view was told during this step
};

void runSteps (SenderEngineTest& t, std::initializer_list<Expect> steps)
{
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        t.listener.seen.clear();
        step.act (t);
        EXPECT_EQ (t.engine->getActivePriority(), step.priority);
        EXPECT_EQ (t.engine->isRunning(), step.running);
        EXPECT_EQ (t.engine->isHolding(), step.holding);
        EXPECT_EQ (t.engine->getLastInputTime(), step.inputMs);
        EXPECT_EQ (t.listener.seen, step.reported);
    }
}
} // namespace

TEST_F (SenderEngineTest, FollowsTheHighestPriorityLiveInput)
{
    using T = SenderEngineTest;
    // In the "A stops" step, B's time is changed only in the host, and the engine still reports
    // 52000 rather than the 51000 last pushed, so it takes the new leader's time from the feeds.
    // The last step shows that a push from a stopped input moves the output without starting it.
    runSteps (*this, {
                         { "B starts alone", [] (T& t)
                           { t.start (1, 50'000); },
                           1, true, false, 50'000, "start " },
                         { "A starts and takes over", [] (T& t)
                           { t.start (0, 10'000); },
                           0, true, false, 10'000, "start " },
                         { "B moving is ignored while A leads", [] (T& t)
                           { t.push (1, 51'000); },
                           0, true, false, 10'000, "" },
                         { "B starting again cannot take over", [] (T& t)
                           { t.engine->startInput (1); },
                           0, true, false, 10'000, "" },
                         { "A moving moves the output", [] (T& t)
                           { t.push (0, 12'000); },
                           0, true, false, 12'000, "" },
                         { "A stops: B at B's time", [] (T& t)
                           { t.host.byPriority[1].timeMs = 52'000; t.stop (0); },
                           1, true, false, 52'000, "" },
                         { "B stops: nothing live, stopped", [] (T& t)
                           { t.stop (1); },
                           SenderEngine::noInput, false, false, 52'000, "stop " },
                         { "a stopped input's push still places the output", [] (T& t)
                           { t.push (1, 7'000); },
                           1, false, false, 7'000, "" },
                     });
}

TEST_F (SenderEngineTest, ChoosesTheBestOfSeveralLiveInputsWhateverTheirOrder)
{
    start (4, 40'000);
    live (2, 30'000);
    live (1, 20'000);
    live (3, 35'000);
    // The host lists the feeds in key order 4, 3, 2, 1, and the engine picks key 1 with its time
    // 20000 ms from that list.
    engine->chooseActiveInput();
    EXPECT_EQ (engine->getActivePriority(), 1);
    EXPECT_EQ (engine->getLastInputTime(), 20'000);
}

TEST_F (SenderEngineTest, KeepRunningHoldsUntilSwitchedOff)
{
    using T = SenderEngineTest;
    // While an input is held, the start of a new input reports "hold start ": the hold ends before
    // the output reports starting. Switching keep running off during a hold reports "hold stop ".
    runSteps (*this, {
                         { "keep running on", [] (T& t)
                           { t.engine->setKeepRunning (true); },
                           SenderEngine::noInput, false, false, 0, "" },
                         { "no input to hold yet: a stopped output stays stopped", [] (T& t)
                           { t.engine->chooseActiveInput(); },
                           SenderEngine::noInput, false, false, 0, "" },
                         { "A starts", [] (T& t)
                           { t.start (0, 10'000); },
                           0, true, false, 10'000, "start " },
                         { "A stops: held, still running", [] (T& t)
                           { t.stop (0); },
                           SenderEngine::noInput, true, true, 10'000, "hold " },
                         { "B starts: the hold ends", [] (T& t)
                           { t.start (1, 20'000); },
                           1, true, false, 20'000, "hold start " },
                         { "B stops: held again", [] (T& t)
                           { t.stop (1); },
                           SenderEngine::noInput, true, true, 20'000, "hold " },
                         { "keep running off: stops", [] (T& t)
                           { t.engine->setKeepRunning (false); },
                           SenderEngine::noInput, false, false, 20'000, "hold stop " },
                     });
    // Once keep running is off and nothing is live, the sender thread must be stopped as well.
    EXPECT_FALSE (engine->isSenderThreadRunning());
}

// Offsets as typed into the card, then the routed input's time: where the
// output's target lands and which frame it sends first.
TEST_F (SenderEngineTest, OffsetAndRatePlaceTheFirstFrame)
{
    // With display mode 0, the sub-second text is read as frames: "24" at 25 fps is 960 ms. With
    // mode 1, "50" gives 500 ms. counter is the first frame the clock will send.
    struct Case
    {
        const char* name;
        int rateIndex;
        OffsetField field;
        const char* text;
        int displayMode;
        int inputMs;
        int offsetMs;
        juce::int64 targetMs;
        int counter;
    };
    // Worked numbers: 10000 + 960 = 10960 ms, and 10960 / 40 is frame 274, exactly on a frame.
    // 10010 + 500 = 10510 ms falls at 262.75 frames, so frame 263 is sent first. "25" is refused
    // at 25 fps, so the offset stays 0 and the first frame is 250.
    const Case cases[] = {
        { "framesAt25", at25, OffsetField::subSecond, "24", 0, 10'000, 960, 10'960, 274 },
        { "negativeSecondsAt24", 0, OffsetField::seconds, "-5", 0, 10'000, -5'000, 5'000, 120 },
        { "minuteAt30", 2, OffsetField::minutes, "1", 0, 1'000, 60'000, 61'000, 1'830 },
        { "offGridWaitsForTheNextFrame", at25, OffsetField::subSecond, "50", 1, 10'010, 500, 10'510, 263 },
        { "refusedLeavesNoOffset", at25, OffsetField::subSecond, "25", 0, 10'000, 0, 10'000, 250 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rate is set before the offset is typed, so frame counts in the text are converted at
        // the case's rate.
        fresh();
        engine->setFrameRate (c.rateIndex);
        engine->enterOffsetField (c.field, c.text, c.displayMode);
        start (0, c.inputMs);

        EXPECT_EQ (engine->getOffsetMs(), c.offsetMs);
        EXPECT_EQ (target(), c.targetMs);
        EXPECT_EQ (engine->getClock().frameCounter.load(), c.counter);
    }
}

TEST_F (SenderEngineTest, AnOffsetOrRateChangeWhileRunningKeepsTheInputsTime)
{
    // After 1000 ms of test time the target has run on from 10000 to 11000 ms.
    start (0, 10'000);
    clock.advance (1000);
    ASSERT_EQ (target(), 11'000);

    engine->enterOffsetField (OffsetField::seconds, "1", 0);
    EXPECT_EQ (engine->getLastInputTime(), 11'000) << "the input is where it was";
    EXPECT_EQ (target(), 12'000) << "only the new second is added";
    EXPECT_EQ (engine->getOffsetParts().seconds, 1);

    // Sixty seconds is out of range for the seconds field, so the offset and the target stay where
    // they were.
    engine->enterOffsetField (OffsetField::seconds, "60", 0);
    EXPECT_EQ (target(), 12'000) << "a refused field moves nothing";

    engine->setFrameRate (at2997);
    EXPECT_EQ (engine->getClock().getRate(), fps2997);
    EXPECT_EQ (target(), 12'000);
    // After a rate change the target stays at 12000 ms, and the next frame is recomputed on the
    // 29.97 drop-frame grid.
    EXPECT_EQ (engine->getClock().frameCounter.load(), frameCounterAtOrAfter (12'000, fps2997).counter);
}

TEST_F (SenderEngineTest, EveryRelocationOfARunningOutputIsLoggedWithItsCause)
{
    CapturingLogger log;
    // The output is not yet running, so this push only gives it a starting point, and nothing is
    // logged.
    push (0, 5'000);
    EXPECT_TRUE (log.getLines().isEmpty()) << "a stopped output is only given its starting point";

    start (0, 10'000);
    // At 25 fps, 10040 ms is the label right after 10000 ms, so the engine treats it as the input
    // running on.
    push (0, 10'040);
    EXPECT_TRUE (log.getLines().isEmpty()) << "the label after the last is no relocation";

    struct Case
    {
        const char* name;
        std::function<void (SenderEngineTest&)> act;
        const char* line;
    };
    // The "from" of each line is the target the output had just before: 10040 ms shows as
    // 00:00:10.01 at 25 fps. The input change lands on 30000 ms plus the 2000 ms offset entered
    // just before, which gives 00:00:32.00.
    const Case cases[] = {
        { "input jump", [] (SenderEngineTest& t)
          { t.push (0, 20'000); },
          "Relocated \"Out\": 00:00:10.01 -> 00:00:20.00 (input jump)" },
        { "operator", [] (SenderEngineTest& t)
          { t.engine->enterOffsetField (OffsetField::seconds, "2", 0); },
          "Relocated \"Out\": 00:00:20.00 -> 00:00:22.00 (operator)" },
        { "input change", [] (SenderEngineTest& t)
          {
              // The second input is made live in the host before the first is released, so the
              // engine finds it when the leader goes.
              t.live (1, 30'000);
              t.stop (0);
          },
          "Relocated \"Out\": 00:00:22.00 -> 00:00:32.00 (input change)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = log.getLines().size();
        c.act (*this);
        ASSERT_EQ (log.getLines().size(), before + 1);
        EXPECT_EQ (log.getLines()[before], c.line);
    }
}

TEST_F (SenderEngineTest, LateWakesAreLoggedFromTheMessageThread)
{
    CapturingLogger log;
    auto& frames = engine->getClock();
    frames.locate (0, 1000.0);
    frames.start (1000.0);
    ASSERT_TRUE (frames.next (1000.0).due);
    // Woken at 1281 ms, 281 ms after frame 0, so frame 7 is due. Labels 1 to 6 are too many to
    // catch up and are skipped.
    ASSERT_EQ (frames.next (1281.0).skippedLabels, 6) << "six frames late: too late to catch up";

    // The clock records the late wake, and only this call logs it. A second call finds nothing
    // left to log.
    engine->reportLateWakes();
    ASSERT_EQ (log.getLines().size(), 1);
    EXPECT_EQ (log.getLines()[0], "Relocated \"Out\": 00:00:00.00 -> 00:00:00.07 (late wake)");

    engine->reportLateWakes();
    EXPECT_EQ (log.getLines().size(), 1) << "each late wake is logged once";
}

TEST_F (SenderEngineTest, AnLtcSignalThatRejoinsItsScheduleIsLogged)
{
    // The output's LTC runs on the audio device: a device that lost ten
    // frames of samples re-joins the schedule on the audio thread, and the
    // message thread logs it once.
    CapturingLogger log;
    // At 48000 Hz, each 512-sample block advances the clock by 512 / 48, about 10.67 ms.
    FakeAudioDevice device ("Fake Out", 48000);
    auto& ltc = engine->getLtcSender();
    ltc.audioDeviceAboutToStart (&device);
    start (0, 10'000);
    ASSERT_TRUE (ltc.running.load());

    std::vector<float> left (512), right (512);
    float* outputs[] { left.data(), right.data() };
    const auto render = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // No inputs, two output channels and 512 samples, the same size as the buffers above.
            ltc.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 512, {});
            clock.advance (512 / 48.0);
        }
    };
    render (100);
    // 400 ms pass with no audio rendered, which is ten 40 ms frames at 25 fps. The LTC sender must
    // then re-join its schedule.
    clock.advance (400.0);
    render (20);

    const auto ltcLines = [&log]
    {
        juce::StringArray lines;
        for (const auto& line : log.getLines())
            if (line.contains ("LTC"))
                lines.add (line);
        return lines;
    };
    engine->reportLateWakes();
    ASSERT_EQ (ltcLines().size(), 1) << log.getLines().joinIntoString ("\n");
    EXPECT_TRUE (ltcLines()[0].startsWith ("Relocated \"Out\" LTC: 00:00:11.0")) << ltcLines()[0];
    EXPECT_TRUE (ltcLines()[0].endsWith ("(audio device off schedule)")) << ltcLines()[0];

    engine->reportLateWakes();
    EXPECT_EQ (ltcLines().size(), 1) << "each re-join is logged once";
    ltc.audioDeviceStopped();
}

TEST_F (SenderEngineTest, ADocumentsOffsetSplitsIntoItsFields)
{
    // -(3600000 + 120000 + 3000 + 40) ms. Each field keeps the minus sign, not only the hours.
    engine->setOffsetMs (-(3'600'000 + 2 * 60'000 + 3'000 + 40));
    const auto parts = engine->getOffsetParts();
    EXPECT_EQ (parts.hours, -1);
    EXPECT_EQ (parts.minutes, -2);
    EXPECT_EQ (parts.seconds, -3);
    EXPECT_EQ (parts.subSecondMs, -40);
}

// Start and stop events of an Ext output. The input's time lies between two
// frames, so that with time standing still the sender thread sends nothing
// and every event comes from the rule under test.
TEST_F (SenderEngineTest, TriggerEventsOfExtOutputs)
{
    // states holds the state of each queued event in order: 1 for start and 0 for stop.
    struct Case
    {
        const char* name;
        bool http;
        std::function<void (SenderEngineTest&)> act;
        std::vector<int> states;
    };
    using T = SenderEngineTest;
    // 10001 ms lies 1 ms after frame 250, so the placed frame is 251, at 10040 ms. With time
    // standing still, that frame never becomes due.
    constexpr int offGrid = 10'001;
    const auto ext = [] (T& t)
    { t.engine->setOutputMode (SenderEngine::ext, true); };

    const Case cases[] = {
        { "startInExt", true, [&] (T& t)
          { ext (t); t.start (0, offGrid); },
          { 1 } },
        { "stopInExt", true, [&] (T& t)
          { ext (t); t.start (0, offGrid); t.stop (0); },
          { 1, 0 } },
        { "extWhileRunning", true, [&] (T& t)
          { t.start (0, offGrid); ext (t); },
          { 1 } },
        { "leavingExt", true, [&] (T& t)
          { ext (t); t.start (0, offGrid); t.engine->setOutputMode (SenderEngine::artNet, true); },
          { 1, 0 } },
        { "extWhileStopped", true, ext, {} },
        { "notExt", true, [] (T& t)
          { t.start (0, offGrid); t.stop (0); },
          {} },
        { "httpOff", false, [&] (T& t)
          { ext (t); t.start (0, offGrid); t.stop (0); },
          {} },
    };

    auto& settings = host.http;
    auto& queue = host.queue;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fresh();
        queue.takeAll();
        // HTTP is switched on only while the action runs, so only the events the action causes
        // reach the queue.
        settings.enabled = c.http;
        c.act (*this);
        settings.enabled = false;

        const auto events = queue.takeAll();
        std::vector<int> states;
        for (const auto& e : events)
        {
            states.push_back (e.state);
            EXPECT_EQ (e.outputName, "Out");
            EXPECT_EQ (e.fps, 25);
            EXPECT_EQ (e.frame, 251) << "the placed frame";
        }
        EXPECT_EQ (states, c.states);
    }
}

TEST_F (SenderEngineTest, RenamingNamesTheEventsAndTellsTheRoutings)
{
    auto& queue = host.queue;
    queue.takeAll();
    engine->setOutputMode (SenderEngine::ext, true);
    engine->rename ("FOH");
    EXPECT_EQ (engine->getModuleName(), "FOH");
    ASSERT_EQ (host.renames.size(), 1u);
    EXPECT_EQ (host.renames[0].first, "Out");
    EXPECT_EQ (host.renames[0].second, "FOH");

    host.http.enabled = true;
    start (0, 10'001);
    host.http.enabled = false;
    const auto events = queue.takeAll();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].outputName, "FOH");
}

// The sender thread itself: with time moved a frame at a time, each frame of
// the grid is sent once, in order, as the Ext output's frame events show.
TEST_F (SenderEngineTest, TheSenderThreadSendsEachFrameOfTheGrid)
{
    auto& queue = host.queue;
    queue.takeAll();
    engine->setOutputMode (SenderEngine::ext, true);
    host.http.enabled = true;
    // 10000 ms is exactly frame 250. The start event and the first frame carry the same label.
    start (0, 10'000); // on a frame: due at once

    std::vector<int> frames;
    const auto waitForEvents = [&] (size_t count)
    {
        // The thread wakes within a frame of real time; the bound only guards a
        // hang. Polled with a pause: a taker that holds the queue's lock most of
        // the time makes the sender drop its event as busy, by design.
        waitUntil ([&]
                   {
                       for (const auto& e : queue.takeAll())
                           frames.push_back (e.frame);
                       return frames.size() >= count; },
                   5000, 1);
    };

    waitForEvents (2);
    // Each 40 ms advance of test time makes one more 25 fps frame due, so one more event is
    // expected each time.
    for (size_t sent = 3; sent <= 5; ++sent)
    {
        clock.advance (40.0);
        waitForEvents (sent);
    }
    host.http.enabled = false;

    // The start event and the first frame both carry frame 250.
    EXPECT_EQ (frames, (std::vector<int> { 250, 250, 251, 252, 253 })) << queue.droppedBusy() << " events dropped as busy";
}

namespace
{
struct Scheduling
{
    // -1 stays in place when a thread's stat line is never parsed.
    int policy = -1;
    int priority = -1;
};

// What the kernel says of this process's thread of that name.
std::vector<Scheduling> schedulingOfThreads (const std::string& name)
{
    std::vector<Scheduling> found;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream file (task.path() / "stat");
        std::string line;
        std::getline (file, line);
        const auto open = line.find ('(');
        const auto close = line.rfind (')');
        if (open == std::string::npos || close == std::string::npos || line.substr (open + 1, close - open - 1) != name)
            continue;

        // The fields after the name start with the third; rt_priority is the 40th, policy the 41st.
        std::istringstream rest (line.substr (close + 2));
        // fields[0] is field 3 of the stat line, so field n is fields[n - 3]: rt_priority (40) is
        // fields[37] and policy (41) is fields[38].
        std::vector<std::string> fields { std::istream_iterator<std::string> (rest), {} };
        // Short or truncated lines are skipped, so fields[38] is always present when it is read.
        if (fields.size() > 38)
            found.push_back ({ std::stoi (fields[38]), std::stoi (fields[37]) });
    }
    return found;
}

// The probe runs on a thread of its own, so the test thread's own scheduling never changes. Asking
// for the lowest SCHED_RR priority is the same request the sender thread is expected to make.
bool systemGrantsRealTime()
{
    bool granted = false;
    std::thread probe ([&]
                       {
                           const sched_param lowest { sched_get_priority_min (SCHED_RR) };
                           granted = pthread_setschedparam (pthread_self(), SCHED_RR, &lowest) == 0; });
    probe.join();
    return granted;
}
} // namespace

// Late frames are late downstream: the sender thread takes the lowest real-time
// priority where the system grants it, below every audio thread, and runs at
// normal priority where it is refused.
TEST_F (SenderEngineTest, TheSenderThreadRunsAtTheLowestRealTimePriorityWhereGranted)
{
    start (0, 10'000);
    ASSERT_TRUE (engine->isSenderThreadRunning());

    // The new thread names itself once it runs, which may be after the start returns.
    std::vector<Scheduling> threads;
    EXPECT_TRUE (waitUntil ([&]
                            {
                                threads = schedulingOfThreads ("Sender thread");
                                return ! threads.empty(); },
                            5000, 1));
    // One engine has exactly one sender thread. Another thread with this name would mean a second
    // thread was left running.
    ASSERT_EQ (threads.size(), 1u);
    if (systemGrantsRealTime())
    {
        EXPECT_EQ (threads[0].policy, SCHED_RR);
        EXPECT_EQ (threads[0].priority, sched_get_priority_min (SCHED_RR));
    }
    else
    {
        EXPECT_EQ (threads[0].policy, SCHED_OTHER);
    }
}

// Which codec each output mode drives, switched as the mode buttons do.
TEST_F (SenderEngineTest, OutputModesDriveTheirCodecs)
{
    // The bench is shared with the fake device list, so the test can see each MIDI output that was
    // opened and whether it is running.
    auto bench = std::make_shared<MidiBench>();
    bench->devices.add (juce::MidiDeviceInfo ("Stage", "stage"));
    auto& mtc = engine->getMtcSender();
    auto& artNet = engine->getArtNetSender();
    mtc.setDevices (std::make_unique<RecordingMidiDevices> (bench));

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int mode;
        bool midiEnabled;
        bool artNetEnabled;
        size_t outputsOpened;
        bool outputRunning;
    };
    // Passes true, as the mode buttons do. The step that passes false, named as a document's mode,
    // opens the MIDI output that a click without an audio device leaves closed.
    const auto byUser = [this] (int mode)
    { return [this, mode]
      { engine->setOutputMode (mode, true, "Stage"); }; };

    // outputsOpened counts every MIDI output opened so far. It goes from 1 to 2 in the document's
    // step, so that step opens a new output instead of reusing the first one.
    const Step steps[] = {
        // Without an audio device a click leaves the MIDI output closed.
        { "midiByClick", byUser (SenderEngine::midi), SenderEngine::midi, true, false, 0, false },
        { "choosingOpensInMidiMode", [this]
          { engine->chooseMidiOutput ("Stage"); },
          SenderEngine::midi, true, false, 1, true },
        { "artNetStopsTheMidiOutput", byUser (SenderEngine::artNet), SenderEngine::artNet, false, true, 1, false },
        { "choosingOnlyStoresOutsideMidi", [this]
          { engine->chooseMidiOutput ("Stage"); },
          SenderEngine::artNet, false, true, 1, false },
        { "aDocumentsMidiOpensItsOutput", [this]
          { engine->setOutputMode (SenderEngine::midi, false); },
          SenderEngine::midi, true, false, 2, true },
        { "none", byUser (SenderEngine::none), SenderEngine::none, false, false, 2, false },
        { "ext", byUser (SenderEngine::ext), SenderEngine::ext, false, false, 2, false },
        { "smpte", byUser (SenderEngine::smpte), SenderEngine::smpte, false, false, 2, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        EXPECT_EQ (engine->getOutputMode(), step.mode);
        EXPECT_EQ (mtc.enabled.load(), step.midiEnabled);
        EXPECT_EQ (artNet.enabled.load(), step.artNetEnabled);
        if (step.artNetEnabled)
        {
            EXPECT_TRUE (artNet.running.load()) << "armed, so that a running output sends at once";
        }
        EXPECT_EQ (bench->opened.size(), step.outputsOpened);
        // Only the most recently opened MIDI output is checked for running.
        EXPECT_EQ (! bench->opened.empty() && bench->opened.back()->running.load(), step.outputRunning);
    }
}

TEST_F (SenderEngineTest, ModeSwitchesAndAddressesReachTheCodecs)
{
    start (0, 10'001);
    clock.advance (500);
    engine->setOutputMode (SenderEngine::artNet, true);
    // 10001 ms plus 500 ms of test time gives 10501 ms, carried into the new mode.
    EXPECT_EQ (engine->getLastInputTime(), 10'501) << "the new output starts where the old one was";
    EXPECT_EQ (target(), 10'501);

    EXPECT_TRUE (engine->setArtNetDestination ("10.0.0.2"));
    // A refused address returns false and leaves the earlier destination in both the engine and
    // the Art-Net sender.
    EXPECT_FALSE (engine->setArtNetDestination ("10.0.0.02"));
    EXPECT_EQ (engine->getArtNetDestination(), "10.0.0.2");
    EXPECT_EQ (engine->getArtNetSender().getDestination(), "10.0.0.2");
}
