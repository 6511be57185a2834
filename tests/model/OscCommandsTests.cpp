/*
 * Sends OSC messages to OscCommands::apply against a Workspace holding two generators named Show
 * and one named Other. RemoteRig listens to generator a alone and counts its transport
 * notifications, so the count shows how many commands a acted on. The first test walks through
 * play, pause, back, locate, clock and stop. The second feeds malformed or out-of-range messages
 * and expects a to stay stopped at its start time.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/TimeSource.h"
#include "model/OscCommands.h"
#include "model/Workspace.h"

// The remote control as the workspace model obeys it, with no window: every
// generator of the named name follows, anything malformed changes nothing,
// and a view listening to the generator hears every change.
namespace
{
struct RemoteRig : GeneratorInput::Listener
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    Workspace workspace { clock };
    // a and b share a name, so one command must reach both. other has a different name and start
    // time and must stay put.
    GeneratorInput& a = *workspace.addGenerator ("Show", 7000, 7000);
    GeneratorInput& b = *workspace.addGenerator ("Show", 9000, 9000);
    GeneratorInput& other = *workspace.addGenerator ("Other", 1000, 1000);
    int changes = 0;

    // Only a is listened to, so changes counts a's notifications alone; the destructor removes the
    // listener before the workspace goes.
    RemoteRig() { a.addListener (this); }
    ~RemoteRig() override { a.removeListener (this); }
    void generatorTransportChanged (GeneratorInput&) override { ++changes; }

    void send (const juce::OSCMessage& m) { OscCommands::apply (workspace, m); }
    void send (const juce::String& name, const juce::String& command)
    {
        // The two-string form: the module name, then the command word.
        send (juce::OSCMessage (OscCommands::addressPattern, name, command));
    }
};

// The locate form: the name, then hour, minute, second and millisecond as int32 arguments.
juce::OSCMessage locateTo (const juce::String& name, int h, int m, int s, int ms)
{
    return juce::OSCMessage (OscCommands::addressPattern, name, (juce::int32) h, (juce::int32) m, (juce::int32) s, (juce::int32) ms);
}
} // namespace

TEST (OscCommands, EveryGeneratorOfTheNameObeysAndTheOthersDoNot)
{
    RemoteRig rig;

    // The name is matched after trimming and the command word regardless of case, as the padded
    // name and upper-case PLAY show.
    rig.send (" Show ", "PLAY");
    EXPECT_TRUE (rig.a.isPlaying());
    EXPECT_TRUE (rig.b.isPlaying());
    EXPECT_FALSE (rig.other.isPlaying());
    EXPECT_EQ (rig.changes, 1);

    // 500 ms pass before the pause, so a stops at 7500 and b at 9500, each counted from its own
    // start.
    rig.clock.advance (500);
    rig.send ("Show", "pause");
    EXPECT_FALSE (rig.a.isPlaying());
    EXPECT_EQ (rig.a.getInputTimeMs(), 7500);
    EXPECT_EQ (rig.b.getInputTimeMs(), 9500);

    rig.send ("Show", "back");
    EXPECT_EQ (rig.a.getInputTimeMs(), 7000);

    // 10 h, 0 min, 1 s and 250 ms make 36'000'000 + 1'000 + 250 = 36'001'250 ms. Only the two Show
    // generators move.
    rig.send (locateTo ("Show", 10, 0, 1, 250));
    EXPECT_EQ (rig.a.getInputTimeMs(), 36'001'250);
    EXPECT_EQ (rig.b.getInputTimeMs(), 36'001'250);
    EXPECT_EQ (rig.other.getInputTimeMs(), 1000);

    // The clock command toggles the time of day, whichever way the generator ran before.
    rig.send ("Show", "clock");
    EXPECT_TRUE (rig.a.isRunningTimeOfDay());
    EXPECT_TRUE (rig.a.isPlaying());
    rig.send ("Show", "clock");
    EXPECT_FALSE (rig.a.isRunningTimeOfDay());
    EXPECT_FALSE (rig.a.isPlaying());

    rig.send ("Show", "play");
    rig.send ("Show", "stop");
    EXPECT_FALSE (rig.a.isPlaying());
    EXPECT_EQ (rig.a.getInputTimeMs(), 7000) << "stop goes back to the start time";
    // One notification per command sent: play, pause, back, locate, clock twice, play and stop
    // make eight.
    EXPECT_EQ (rig.changes, 8);
}

TEST (OscCommands, MalformedMessagesChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<juce::OSCMessage()> make;
    };
    const auto address = juce::OSCAddressPattern (OscCommands::addressPattern);
    // All of these must be ignored: wrong argument types, a missing argument, an unknown name or
    // word, and locate parts outside one day (24:00:00.000, or -1 ms). A float part must be
    // ignored too, and so must hours so large that 2'147'483'647 times 3'600'000 exceeds int32.
    const Case cases[] = {
        { "unknown command", [&]
          { return juce::OSCMessage (address, juce::String ("Show"), juce::String ("rewind")); } },
        { "unknown module", [&]
          { return juce::OSCMessage (address, juce::String ("Nobody"), juce::String ("play")); } },
        { "name as a number", [&]
          { return juce::OSCMessage (address, (juce::int32) 1, juce::String ("play")); } },
        { "command as a number", [&]
          { return juce::OSCMessage (address, juce::String ("Show"), (juce::int32) 1); } },
        { "one argument", [&]
          { return juce::OSCMessage (address, juce::String ("Show")); } },
        { "locate past midnight", [&]
          { return locateTo ("Show", 24, 0, 0, 0); } },
        { "locate before midnight", [&]
          { return locateTo ("Show", 0, 0, 0, -1); } },
        { "locate with a float", [&]
          { return juce::OSCMessage (address, juce::String ("Show"), (juce::int32) 1, (juce::int32) 0, 0.5f, (juce::int32) 0); } },
        { "locate overflowing", [&]
          { return locateTo ("Show", 2'147'483'647, 2'147'483'647, 0, 0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RemoteRig rig;
        rig.send (c.make());
        // Each case uses a fresh rig, so a must still be stopped at 7000 with no notification
        // heard.
        EXPECT_FALSE (rig.a.isPlaying());
        EXPECT_EQ (rig.a.getInputTimeMs(), 7000);
        EXPECT_EQ (rig.changes, 0);
    }
}
