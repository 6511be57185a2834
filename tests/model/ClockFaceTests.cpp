/*
 * Checks ClockFace, the model-only reading of a module's clock, against generators and outputs
 * built in a Workspace on a TestClock. Generator cases fix the clock text for each display mode.
 * The output case fixes the rate text and when an input counts as followed. senderFrameText is
 * called directly to check frame counting and its zero-result cases.
 */
#include <gtest/gtest.h>

#include "core/TimeSource.h"
#include "model/ClockFace.h"
#include "model/Workspace.h"

// A module's clock as anything but its card shows it, read from the model
// alone: the texts its card shows, its state colour and, for an output, the
// input it follows.
TEST (ClockFace, GeneratorsShowTheirFormAndTheirTransport)
{
    struct Case
    {
        const char* name;
        int displayMode;
        int timeMs;
        const char* clock;
    };
    // Mode 0 keeps milliseconds, mode 1 truncates to hundredths (.129 shows .12) and mode 2
    // truncates to whole seconds. 86'400'000 ms is exactly 24 hours and wraps to zeros.
    const Case cases[] = {
        { "milliseconds", 0, 36'000'123, "10:00:00.123" },
        { "hundredths", 1, 36'000'129, "10:00:00.12" },
        { "seconds", 2, 36'000'999, "10:00:00" },
        { "past midnight shows zeros", 0, 86'400'000, "00:00:00.000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
        Workspace workspace { clock };
        auto* generator = workspace.addGenerator ("Show", c.timeMs, c.timeMs, c.displayMode);
        const auto face = ClockFace::of (*generator);
        EXPECT_EQ (face.name, "Show");
        EXPECT_FALSE (face.isOutput);
        EXPECT_EQ (face.clock, c.clock);
        // A generator that has not been played reports the stopped state.
        EXPECT_EQ (face.state, ClockFace::stopped);
    }
}

TEST (ClockFace, AnOutputShowsItsFramesItsRateAndTheInputItFollows)
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    Workspace workspace { clock };
    auto* generator = workspace.addGenerator ("Show", 36'000'000, 36'000'000);
    WorkspaceOutput::Settings settings;
    settings.name = "Stage";
    settings.outputMode = SenderEngine::none;
    settings.frameRateIndex = 1; // 25 fps
    settings.fromDocument = true;
    auto* output = workspace.addOutput (settings);
    Routing r;
    r.input = generator;
    r.output = &output->getEngine();
    r.inputName = "Show";
    r.outputName = "Stage";
    workspace.getRoutings().add (r);

    // While the generator is routed but not yet playing, follows stays empty.
    auto face = ClockFace::of (*output, workspace.getRoutings());
    EXPECT_TRUE (face.isOutput);
    EXPECT_EQ (face.rate, "25FPS");
    EXPECT_EQ (face.follows, "");

    // Once playing, the output follows Show and shows 36'000'000 ms as 10:00:00 with frame 00 at
    // 25 fps.
    generator->play();
    face = ClockFace::of (*output, workspace.getRoutings());
    EXPECT_EQ (face.follows, "Show");
    EXPECT_EQ (face.clock, "10:00:00.00");

    generator->stop();
    EXPECT_EQ (ClockFace::of (*output, workspace.getRoutings()).follows, "") << "a stopped input is followed no more";
    workspace.getRoutings().clear();
}

TEST (ClockFace, SenderFrameTextCountsAtTheNominalRate)
{
    // Frames count at the nominal rate: 25*3600+24 frames is one hour plus 24 frames, and 30*61
    // frames at 30 fps is 61 seconds. A negative count gives zeros, and so does 100 frames when
    // the third argument is true.
    EXPECT_EQ (ClockFace::senderFrameText (25 * 3600 + 24, 25, false), "01:00:00.24");
    EXPECT_EQ (ClockFace::senderFrameText (30 * 61, 30, false), "00:01:01.00");
    EXPECT_EQ (ClockFace::senderFrameText (-1, 25, false), "00:00:00.00");
    EXPECT_EQ (ClockFace::senderFrameText (100, 25, true), "00:00:00.00");
    EXPECT_EQ (ClockFace::senderFrameText (100, 0, false), "00:00:00.00") << "no rate yet is no division by zero";
}
