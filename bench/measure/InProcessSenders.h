#pragma once

#include <juce_core/juce_core.h>

#include "model/Workspace.h"
#include "model/WorkspaceDocument.h"

// The senders of a workspace document run in this process with no window
// and no display: the document is read into a workspace as the program reads
// it, and each generator plays as its card makes it play, so the sender
// threads run as they run in the program. The calling thread stands for the
// message thread.
class InProcessSenders
{
public:
    explicit InProcessSenders (const juce::File& document);
    ~InProcessSenders();

    // False (with the reason) when the document did not load.
    bool isLoaded() const noexcept { return loaded.isWorkspace; }
    const juce::String& getReason() const noexcept { return loaded.reason; }

    // Every generator plays and the senders routed from it start following it.
    void playAll();

    // Drains what the sender threads posted for the event log, as the cards'
    // refresh does; without it each queue fills and drops its frames.
    void flushLogs();

    int runningCount() const;

private:
    // The engines' constructors write to the framework's log; with no file
    // behind it those lines would fill the measurement's output.
    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    QuietLogger quiet;
    Workspace workspace;
    WorkspaceDocument::Loaded loaded;
};
