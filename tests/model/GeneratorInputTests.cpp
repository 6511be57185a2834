/*
 * Drives a GeneratorInput through its transport on a TestClock and checks what the SenderEngine
 * routed from it sees. The checks cover whether the output runs, the last input time it took,
 * whether the routing is active and whether the generator reports itself live. GeneratorRig wires
 * one generator to one output through a RoutingTable. Each table case runs its steps in order on a
 * fresh rig.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/TimeSource.h"
#include "engines/SenderEngine.h"
#include "model/GeneratorInput.h"
#include "model/RoutingTable.h"

// The generator's transport steps as the outputs routed from it see them:
// no card, no window, time on a TestClock.
namespace
{
// A generator routed to one output.
struct GeneratorRig
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    RoutingTable table;
    // The two 7000 values give the start time the cases expect play, stop and back to send.
    GeneratorInput generator { clock, &table, "Generator 1", 7000, 7000 };
    SenderEngine out { clock, "Out", nullptr, &table, nullptr };

    GeneratorRig()
    {
        Routing r;
        r.input = &generator;
        r.output = &out;
        r.inputName = "Generator 1";
        r.outputName = "Out";
        table.add (r);
    }

    // Runs before any member is destroyed. Members go in reverse order (out, then generator, then
    // table), so the routings are cleared while both ends still exist.
    ~GeneratorRig() { table.clear(); }
};
} // namespace

TEST (GeneratorInput, EachTransportStepReachesTheRoutedOutput)
{
    using Step = std::function<void (GeneratorRig&)>;
    const auto play = [] (GeneratorRig& t)
    { EXPECT_TRUE (t.generator.play()); };
    // Moves the clock on one second and then ticks the generator; a tick is what updates its input
    // time.
    const auto wait1000 = [] (GeneratorRig& t)
    { t.clock.advance (1000); t.generator.advance(); };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool outputRunning;
        juce::int64 outputInputMs; // the time the output last took from the generator
        bool routingActive;
    };
    // The locate target 3'723'004 is 1 h 2 min 3 s 4 ms (3'600'000 + 120'000 + 3'000 + 4). A wall
    // clock at 12:34:56.789 local time gives 43'200'000 + 2'040'000 + 56'000 + 789 = 45'296'789
    // ms.
    const Case cases[] = {
        { "playStartsAtTheStartTime", { play }, true, 7000, true },
        { "pauseReleases", { play, wait1000, [] (auto& t)
                             { EXPECT_TRUE (t.generator.pause()); } },
          false,
          7000,
          false },
        { "stopSendsBackToTheStartThenReleases", { play, wait1000, [] (auto& t)
                                                   { t.generator.stop(); } },
          false,
          7000,
          false },
        { "locateWhileRunningSendsThere", { play, [] (auto& t)
                                            { t.generator.locate (3'723'004); } },
          true,
          3'723'004,
          true },
        { "backWhileRunningSendsToTheStart", { play, wait1000, [] (auto& t)
                                               { t.generator.back(); } },
          true,
          7000,
          true },
        { "timeOfDayStartsAtTheWallClock", { [] (auto& t)
                                             { t.clock.setWallClockMs (juce::Time (2026, 11, 12, 12, 34, 56, 789, true).toMilliseconds()); t.generator.runTimeOfDay(); } },
          true,
          45'296'789,
          true },
        { "timeOfDayOffStopsWhereItIs", { [] (auto& t)
                                          { t.generator.locate (0); t.generator.runTimeOfDay(); },
                                          wait1000, [] (auto& t)
                                          { t.generator.stopTimeOfDay(); } },
          false,
          -1,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GeneratorRig t;
        for (const auto& step : c.steps)
            step (t);

        EXPECT_EQ (t.out.isRunning(), c.outputRunning);
        // An outputInputMs of -1 means the expected value is the generator's own input time after
        // the steps, since that position depends on the time of day it ran from.
        EXPECT_EQ (t.out.getLastInputTime(), c.outputInputMs < 0 ? (juce::int64) t.generator.getInputTimeMs() : c.outputInputMs);
        EXPECT_EQ (t.table[0]->active, c.routingActive);
        // In every case isLive must agree with whether the output is running.
        EXPECT_EQ (t.generator.isLive(), c.outputRunning);
    }
}

TEST (GeneratorInput, RepeatedStepsChangeNothingAndARenameReachesTheRoutings)
{
    GeneratorRig t;
    auto& generator = t.generator;
    auto& clock = t.clock;
    auto& table = t.table;
    ASSERT_TRUE (generator.play());
    EXPECT_FALSE (generator.play()) << "play while playing";
    clock.advance (500);
    // The clock has moved 500 ms but no tick has happened, so the two readings differ.
    EXPECT_EQ (generator.currentTimeMs(), 7500) << "counted up to now between ticks";
    EXPECT_EQ (generator.getInputTimeMs(), 7000) << "the position as of the last tick";
    ASSERT_TRUE (generator.pause());
    EXPECT_FALSE (generator.pause()) << "pause while paused";
    EXPECT_EQ (generator.getInputTimeMs(), 7500);

    // rename must also update the inputName stored in the routing, not just the module's own name.
    generator.rename ("Stage clock");
    EXPECT_EQ (generator.getModuleName(), "Stage clock");
    EXPECT_EQ (table[0]->inputName, "Stage clock");
}
