#pragma once

#include <juce_core/juce_core.h>

class RoutingTable;
class WorkspaceInput;
class WorkspaceOutput;

// What a module's clock shows, read from its engine at the moment of asking:
// the texts and state colour its card and its full-screen view show, and, for
// an output, the input it follows. Anything that shows a module's clock with
// no card (a web page, a headless journal) shows this. Message thread.
struct ClockFace
{
    // The colour states of the full-screen views, in their order.
    enum State
    {
        stopped = 0,
        running = 1,
        preRoll = 2,
        interrupted = 3
    };

    juce::String name;
    bool isOutput = false;
    // Empty when the engine has no time to show now (a receiver before its
    // first frame): whoever shows it keeps what it showed last.
    juce::String clock;
    juce::String rate;
    int state = stopped;
    juce::String follows;

    bool operator== (const ClockFace&) const = default;

    static ClockFace of (const WorkspaceInput& input);
    static ClockFace of (const WorkspaceOutput& output, const RoutingTable& routings);
    // The input the output follows now; empty for none.
    static juce::String followedBy (const WorkspaceOutput& output, const RoutingTable& routings);

    // The sender's frame counter as its card shows it in timecode mode
    // ("HH:MM:SS.FF", counted at the rate's nominal frames a second).
    static juce::String senderFrameText (int frameCounter, int framesPerSecond, bool pastMidnight);
};
