/*
 * Tests RoutingTable with real SenderEngine outputs and PlainInput inputs whose name, state and
 * time are set directly. Routings are added through the fixture's route helper, and inputs are
 * made live by setting their fields. Then push, start, release, move, rename and remove calls
 * drive the table. The checks read each output's stack, active priority, last input time and
 * running state, plus the notifications a listener hears.
 */
#include <gtest/gtest.h>

#include "core/TimeSource.h"
#include "engines/NamedModule.h"
#include "engines/SenderEngine.h"
#include "model/RoutingTable.h"

// The workspace's routings with real output engines and plain inputs: no
// card, no window, time on a TestClock.
namespace
{
// Each getter returns a public field, so a test controls what the table reads by assigning that
// field before the call.
struct PlainInput : InputModule
{
    explicit PlainInput (juce::String n)
        : name (std::move (n))
    {
    }
    juce::String getModuleName() const override { return name; }
    int getInputState() const override { return inputState; }
    int getInputTimeMs() const override { return inputTimeMs; }
    juce::String name;
    int inputState = stopped;
    int inputTimeMs = 0;
};

// Logs each notification as text. A change entry records the routing's priority and active flag as
// they are when the notice is sent.
struct RecordingView : RoutingTable::Listener
{
    juce::StringArray seen;
    void routingAdded (Routing& r) override { seen.add ("add " + r.inputName); }
    void routingRemoved (Routing& r) override { seen.add ("remove " + r.inputName); }
    void routingChanged (Routing& r) override { seen.add ("change " + r.inputName + " " + juce::String (r.priority) + (r.active ? " active" : "")); }
};

struct RoutingTableTest : ::testing::Test
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    RoutingTable table;
    PlainInput a { "A" }, b { "B" }, c { "C" };
    SenderEngine out { clock, "Out", nullptr, &table, nullptr };
    SenderEngine other { clock, "Other", nullptr, &table, nullptr };

    // The outputs are declared after table, so they are destroyed before it. Clearing in the
    // destructor body first leaves no routing pointing at a destroyed engine.
    ~RoutingTableTest() override { table.clear(); }

    Routing& route (PlainInput& input, SenderEngine& output, int priority)
    {
        Routing r;
        r.input = &input;
        r.output = &output;
        r.inputName = input.name;
        r.outputName = output.getModuleName();
        r.priority = priority;
        return table.add (r);
    }

    static void setLive (PlainInput& input, int timeMs)
    {
        input.inputState = InputModule::running;
        input.inputTimeMs = timeMs;
    }

    // Renders the output's stack in stack order as name:priority, so a test can compare order and
    // priorities in one string.
    juce::StringArray stackNames (const SenderEngine& output) const
    {
        juce::StringArray names;
        for (auto* r : table.stackOf (output))
            names.add (r->inputName + ":" + juce::String (r->priority));
        return names;
    }
};
} // namespace

TEST_F (RoutingTableTest, StacksInsertByPriorityAndMovesRenumber)
{
    route (a, out, 0);
    route (b, out, 0);
    route (c, out, 7);
    route (a, other, 3);
    EXPECT_EQ (stackNames (out).joinIntoString (" "), "B:0 A:0 C:7") << "inserted at its priority, appended past the stack, priority kept as given";
    EXPECT_EQ (stackNames (other).joinIntoString (" "), "A:3");
    EXPECT_EQ (table[0]->inputName, "A") << "the table keeps creation order";

    // move returns false when the from and to places are equal. Target 9 is past the end, so B
    // moves from place 0 to the last place.
    EXPECT_FALSE (table.move (out, 1, 1));
    ASSERT_TRUE (table.move (out, 0, 9));
    EXPECT_EQ (stackNames (out).joinIntoString (" "), "A:0 C:1 B:2") << "moved to the last place, priorities are positions";
}

TEST_F (RoutingTableTest, InputRulesReachEveryRoutedOutputByPriority)
{
    route (a, out, 0);
    route (b, out, 1);
    route (b, other, 0);

    // b goes live on both of its outputs. On out it holds priority 1 and wins because a is not
    // running.
    setLive (b, 50'000);
    table.pushInput (b);
    table.startInput (b);
    EXPECT_EQ (out.getActivePriority(), 1);
    EXPECT_EQ (out.getLastInputTime(), 50'000);
    EXPECT_EQ (other.getActivePriority(), 0);
    EXPECT_TRUE (table[1]->active && table[2]->active);

    // a, at priority 0, outranks b on out and replaces its time. other is unaffected because a is
    // not routed there.
    setLive (a, 10'000);
    table.pushInput (a);
    table.startInput (a);
    EXPECT_EQ (out.getActivePriority(), 0) << "the higher priority takes over";
    EXPECT_EQ (out.getLastInputTime(), 10'000);

    // a is marked stopped before the release and b's time moves on. The fallback therefore reads
    // b's current 52'000, not the 50'000 it started with.
    a.inputState = InputModule::stopped;
    b.inputTimeMs = 52'000;
    table.releaseInput (a);
    EXPECT_FALSE (table[0]->active);
    EXPECT_EQ (out.getActivePriority(), 1) << "falls back to B at B's time";
    EXPECT_EQ (out.getLastInputTime(), 52'000);

    // By creation order table[1] is b into out, so removing it leaves out with only the stopped a.
    table.remove (*table[1]);
    EXPECT_FALSE (out.isRunning()) << "its last live feed gone, the output chooses again and stops";
    EXPECT_TRUE (other.isRunning());
}

TEST_F (RoutingTableTest, RemovingByEitherEndAndRenamingFollowTheModuleNotTheName)
{
    PlainInput twin { "A" };
    route (a, out, 0);
    route (twin, other, 0);
    route (b, out, 1);

    table.renameInput (a, "Stage");
    // outputRenamed takes the old name as well, and only routings into out change, so other's
    // routing keeps Other.
    table.outputRenamed (out, "Out", "FOH");
    EXPECT_EQ (table[0]->inputName, "Stage");
    EXPECT_EQ (table[1]->inputName, "A") << "another input of the same name keeps its routings' name";
    EXPECT_EQ (table[2]->outputName, "FOH");
    EXPECT_EQ (table[1]->outputName, "Other");

    // removeAllFrom(a) goes by module, so twin's routing survives despite the shared name.
    // removeAllInto(out) then removes b's routing, leaving only twin into other.
    table.removeAllFrom (a);
    EXPECT_EQ (stackNames (out).joinIntoString (" "), "B:1");
    table.removeAllInto (out);
    ASSERT_EQ (table.size(), 1);
    EXPECT_EQ (table[0]->input, &twin);
}

TEST_F (RoutingTableTest, ViewsHearEveryChangeWhileTheRoutingIsStillReadable)
{
    RecordingView view;
    table.addListener (&view);
    route (a, out, 0);
    route (b, out, 0);
    setLive (a, 1000);
    // a is routed and live, so its routing turns active and one change notice follows. b is not
    // live and gets none.
    table.startInput (a);
    // clear sends removal notices newest first, and each routing is still readable, since the
    // logged names come from it.
    table.clear();
    table.removeListener (&view);

    EXPECT_EQ (view.seen.joinIntoString (", "), "add A, add B, change A 0 active, remove B, remove A")
        << "newest first on clear";
    EXPECT_TRUE (table.isEmpty());
    EXPECT_TRUE (table.stackOf (out).isEmpty());
}
