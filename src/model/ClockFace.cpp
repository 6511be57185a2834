/*
 * Builds the ClockFace snapshots of inputs and outputs. `of` for an input picks a helper by
 * dynamic type: generator, receiver or DAW link. Each helper chooses the clock text by display
 * mode and treats times outside one day by showing zeros or leaving the text empty. `of` for an
 * output reads its engine's clock, target and running state, and takes the followed input from the
 * routing stack.
 */
#include "ClockFace.h"

#include <cmath>

#include "core/Timecode.h"
#include "engines/ReceiverStatus.h"
#include "model/DawLinkInput.h"
#include "model/GeneratorInput.h"
#include "model/ReceiverInput.h"
#include "model/RoutingTable.h"
#include "model/WorkspaceOutput.h"

namespace
{
constexpr int lastMillisecondOfDay = millisecondsPerDay - 1;

juce::String textOf (const TimecodeText& t)
{
    return juce::String (t.c_str());
}

// The generator's modes show milliseconds, hundredths or whole seconds.
ClockMode generatorForm (int displayMode)
{
    const ClockMode forms[] = { ClockMode::milliseconds, ClockMode::hundredths, ClockMode::seconds };
    // The mode is clamped, so 7 shows whole seconds and -1 shows milliseconds.
    return forms[juce::jlimit (0, 2, displayMode)];
}

ClockFace faceOfGenerator (const GeneratorInput& generator)
{
    ClockFace face;
    // Past the last millisecond of a day the clock shows zeros; the time itself keeps counting.
    const auto ms = generator.currentTimeMs();
    const auto t = ms > lastMillisecondOfDay || ms < 0 ? 0 : ms;
    face.clock = textOf (formatClock (t, generatorForm (generator.getDisplayMode()), fps25));
    face.state = generator.isPlaying() ? ClockFace::running : ClockFace::stopped;
    return face;
}

ClockFace faceOfReceiver (const ReceiverInput& receiver)
{
    ClockFace face;
    const auto& engine = receiver.getEngine();
    const auto rate = engine.getRate();
    const auto positionMs = engine.getPositionMs();
    // Modes are clamped to 0..3. The timecode mode formats the running frame count; the other
    // modes format the position.
    const auto mode = juce::jlimit (0, 3, receiver.getDisplayMode());

    face.state = engine.getStatus();
    // The rate text stays empty while stopped or for a rate isShownRate rejects.
    if (face.state != ReceiverStatus::stopped && ReceiverStatus::isShownRate (rate.fps))
        face.rate = textOf (formatRateLabel (rate));

    if (mode == (int) ClockMode::timecode)
    {
        const auto count = engine.getRunningFrameCount();
        // The clock stays empty for an unshown rate, a negative count or a position past the day,
        // so the viewer keeps its last text.
        if (ReceiverStatus::isShownRate (rate.fps) && count >= 0 && positionMs <= lastMillisecondOfDay)
            face.clock = textOf (formatTimecode (splitFrameCount (count, rate.fps)));
    }
    else if (positionMs >= 0 && positionMs <= lastMillisecondOfDay)
    {
        face.clock = textOf (formatClock (positionMs, (ClockMode) mode, rate));
    }
    return face;
}

ClockFace faceOfDawLink (const DawLinkInput& input)
{
    ClockFace face;
    const auto& reader = input.getReader();
    const bool running = input.getInputState() == InputModule::running;
    face.state = running ? ClockFace::running : ClockFace::stopped;
    if (running)
        face.rate = reader.rate.dropFrame ? juce::String ("29.97FPS DF") : juce::String (reader.rate.fps) + " FPS";

    const auto mode = juce::jlimit (0, 3, input.getDisplayMode());
    if (mode == 0)
    {
        face.clock = ClockFace::senderFrameText (reader.frameCount, reader.rate.fps, false);
    }
    else
    {
        const auto ms = input.getInputTimeMs();
        // Unlike the receiver, an out-of-day time shows zeros rather than an empty clock.
        face.clock = textOf (formatClock (ms >= 0 && ms < millisecondsPerDay ? ms : 0, (ClockMode) mode, reader.rate));
    }
    return face;
}
} // namespace

juce::String ClockFace::senderFrameText (int n, int fps, bool pastMidnight)
{
    // A negative counter, a time past midnight or a non-positive rate all show zeros.
    if (n < 0 || pastMidnight || fps <= 0)
        return "00:00:00.00";
    // Example: n = 90061 at 25 fps gives 1 hour, (3602 / 60) % 60 = 0 minutes, 3602 % 60 = 2
    // seconds and 11 frames: "01:00:02.11". Hours are not wrapped at 24.
    return juce::String::formatted ("%02d:%02d:%02d.%02d", n / (fps * 3600), (n / (fps * 60)) % 60, (n / fps) % 60, n % fps);
}

ClockFace ClockFace::of (const WorkspaceInput& input)
{
    ClockFace face;
    // An input of none of these kinds keeps the default face: stopped, with no clock or rate text.
    if (const auto* generator = dynamic_cast<const GeneratorInput*> (&input))
        face = faceOfGenerator (*generator);
    else if (const auto* receiver = dynamic_cast<const ReceiverInput*> (&input))
        face = faceOfReceiver (*receiver);
    else if (const auto* dawLink = dynamic_cast<const DawLinkInput*> (&input))
        face = faceOfDawLink (*dawLink);
    // The name is set after the helpers, which build a fresh face.
    face.name = input.getModuleName();
    return face;
}

ClockFace ClockFace::of (const WorkspaceOutput& output, const RoutingTable& routings)
{
    ClockFace face;
    face.name = output.getName();
    face.isOutput = true;

    const auto& engine = output.getEngine();
    const auto& clock = engine.getClock();
    const auto rate = clock.getRate();
    const auto target = engine.currentTarget();
    face.rate = textOf (formatRateLabel (rate));
    face.state = engine.isRunning() ? running : stopped;

    if (output.getDisplayMode() == 0)
    {
        // Drop frame counts at its nominal 30; any other rate uses the real rate rounded, so
        // 23.976 counts at 24.
        const auto fps = rate.dropFrame ? 30 : (int) std::lround (clock.getRealRate());
        face.clock = senderFrameText (clock.frameCounter.load(), fps, target > lastMillisecondOfDay);
    }
    else
    {
        // Targets outside the day show zero.
        const auto t = (target >= millisecondsPerDay || target < 0) ? 0 : (int) target;
        face.clock = textOf (formatClock (t, (ClockMode) juce::jlimit (0, 3, output.getDisplayMode()), rate));
    }

    face.follows = followedBy (output, routings);
    return face;
}

juce::String ClockFace::followedBy (const WorkspaceOutput& output, const RoutingTable& routings)
{
    juce::String follows;
    // The whole stack is walked, so the last active routing with an input wins; the result is
    // empty when there is none.
    for (auto* routing : routings.stackOf (output.getEngine()))
        if (routing->active && routing->input != nullptr)
            follows = routing->input->getModuleName();
    return follows;
}
