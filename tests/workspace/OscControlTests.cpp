/*
 * Tests OSC control of a generator on a workspace board. The fixture adds one generator, binds the
 * board's OSC listener to a port and sends real datagrams by running the oscsend command. Each
 * send is handled asynchronously, so every check goes through settle, which pumps the message loop
 * until the generator's state or time shows the effect. The generator's inputState reads 2 once it
 * plays and 1 once it pauses.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "modules/GeneratorComponent.h"
#include "support/SpawnedProcess.h"
#include "support/WorkspaceFixture.h"
#include "workspace/TopComponent.h"

namespace
{
// Generators driven over real OSC datagrams sent by liblo's oscsend.
struct OscControlTest : WorkspaceFixture
{
    GeneratorComponent* generator = nullptr;
    int port = 0;

    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        generator = top->getBoard().addGenerator ("Generator 1")->getGenerator();

        // Gives a port from 20000 to 39999; for example, pid 12345 gives 32345.
        port = 20000 + (int) (::getpid() % 20000);
        top->getBoard().configureOsc (true, "127.0.0.1", port);
        // SetUp stops here if the board did not bind the port it was asked for.
        ASSERT_EQ (top->getBoard().getOscBoundPort(), port);
    }

    void send (const std::string& types, const std::string& args, int toPort = 0)
    {
        // A toPort of 0 means the fixture's own port. The arguments go through the shell, so names
        // with spaces must be quoted by the caller.
        const auto command = "oscsend 127.0.0.1 " + std::to_string (toPort != 0 ? toPort : port) + " /MirevoApp " + types + " " + args;
        ASSERT_EQ (runCommand (command).exitCode, 0) << command;
    }

    // Lets the OSC thread hand the message over and the asynchronous click land.
    template <typename Predicate>
    bool settle (Predicate done, int timeoutMs = 3000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            // The loop pumps before it checks, so at least one dispatch pass runs even with a tiny
            // timeout.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (done())
                return true;
        }
        // One last check after the deadline catches a change that landed during the final pass.
        return done();
    }
};
} // namespace

TEST_F (OscControlTest, CommandsDriveTheGenerator)
{
    send ("ss", "'Generator 1' pause");
    // Waits the whole 300 ms: this passes only if the generator never starts.
    EXPECT_FALSE (settle ([this]
                          { return generator->inputState == 2; },
                          300))
        << "pause while stopped does nothing";

    // Leading and trailing spaces and upper case in both arguments are still accepted.
    send ("ss", "'  Generator 1 ' '  PLAY '");
    ASSERT_TRUE (settle ([this]
                         { return generator->inputState == 2; }));
    EXPECT_TRUE (generator->playPauseButton.getToggleState());

    send ("ss", "'Generator 1' play");
    // A predicate that is never true makes settle simply pump for 200 ms, long enough for an
    // unwanted toggle to land.
    settle ([]
            { return false; },
            200);
    EXPECT_EQ (generator->inputState, 2) << "play while playing does not toggle it off";

    send ("ss", "'Generator 1' Pause");
    ASSERT_TRUE (settle ([this]
                         { return generator->inputState == 1; }));
}

TEST_F (OscControlTest, SetTimeAndIgnoredForms)
{
    send ("siiii", "'Generator 1' 1 2 3 4");
    // The four ints are read as 1 h, 2 min, 3 s and 4 ms: 3,600,000 + 120,000 + 3,000 + 4 =
    // 3,723,004.
    ASSERT_TRUE (settle ([this]
                         { return generator->inputTimeMs == 3'723'004; }));
    EXPECT_EQ (generator->hoursField.getText(), "01");

    struct Case
    {
        const char* name;
        const char* types;
        const char* args;
    };
    const Case ignored[] = {
        { "fiveArgumentNameIsNotTrimmed", "siiii", "' Generator 1' 5 0 0 0" },
        { "floatInsteadOfInt", "sfiii", "'Generator 1' 5.0 0 0 0" },
        { "intCommand", "si", "'Generator 1' 1" },
        { "unknownName", "siiii", "'Generator 9' 5 0 0 0" },
        { "threeArguments", "sii", "'Generator 1' 5 0" },
    };

    // A second generator is the barrier: datagrams on loopback arrive in
    // order, so once its time moved, the ignored message before it was handled.
    auto* barrier = top->getBoard().addGenerator ("Generator 2")->getGenerator();
    int barrierMs = 0;
    for (const auto& c : ignored)
    {
        SCOPED_TRACE (c.name);
        send (c.types, c.args);
        // The barrier time rises by 1 ms per case, so each wait needs a value the barrier has not
        // shown before.
        ++barrierMs;
        send ("siiii", "'Generator 2' 0 0 0 " + std::to_string (barrierMs));
        ASSERT_TRUE (settle ([&]
                             { return barrier->inputTimeMs == barrierMs; }));
        EXPECT_EQ (generator->inputTimeMs, 3'723'004) << "ignored";
    }
}

TEST_F (OscControlTest, ReconfiguringClosesTheOldSocket)
{
    const auto oldPort = port;
    const auto newPort = port + 1;
    top->getBoard().configureOsc (true, "127.0.0.1", newPort);
    ASSERT_EQ (top->getBoard().getOscBoundPort(), newPort);

    // Nothing should arrive on the old port once it is released, so this time must not change.
    send ("siiii", "'Generator 1' 0 0 9 0", oldPort);
    EXPECT_FALSE (settle ([this]
                          { return generator->inputTimeMs == 9000; },
                          500));

    send ("siiii", "'Generator 1' 0 0 9 0", newPort);
    EXPECT_TRUE (settle ([this]
                         { return generator->inputTimeMs == 9000; }));

    // Turning OSC off leaves the board with no listener at all.
    top->getBoard().configureOsc (false, "127.0.0.1", newPort);
    EXPECT_FALSE (top->getBoard().isOscListening());
}
