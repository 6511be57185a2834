#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "engines/SenderEngine.h"
#include "model/GeneratorInput.h"
#include "model/Workspace.h"

// Generators each routed to its own Art-Net sender engine in a workspace of
// this process, with no window and no display: the program's workspace model
// and engines without the program's views. Each sender is set up as its card
// sets it up from a document, and each generator plays as its card makes it
// play, through the workspace's routings, so the sender threads run as they
// run in the program. The calling thread stands for the message thread.
class InProcessSenders
{
public:
    struct Setup
    {
        int startMs = 0;
        int rateIndex = 1; // the document's "fps": 0 24, 1 25, 2 30, 3 29.97 drop-frame
    };

    InProcessSenders (const std::vector<Setup>& setups, const juce::String& destination);
    ~InProcessSenders();

    // Every generator plays and its sender starts following it.
    void playAll();

    // Drains what the sender threads posted for the event log, as the cards'
    // refresh does; without it each queue fills and drops its frames.
    void flushLogs();

    int runningCount() const;

private:
    // A generator and the sender it alone feeds, through one routing of priority 0.
    struct Pair
    {
        Pair (Workspace& workspace, const Setup& setup, const juce::String& name, const juce::String& destination);

        GeneratorInput generator;
        SenderEngine engine; // after the generator: its thread ends first
    };

    // The engines' constructors write to the framework's log; with no file
    // behind it those lines would fill the measurement's output.
    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    QuietLogger quiet;
    Workspace workspace;
    std::vector<std::unique_ptr<Pair>> pairs;
};
