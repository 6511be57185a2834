/*
 * Runs a workspace document's senders inside the measuring process. The constructor installs a
 * silent logger and loads the document into the workspace. playAll starts every generator input,
 * flushLogs drains each output engine's log, and runningCount counts the outputs that are fully
 * running. The destructor clears the workspace before it removes the logger.
 */
#include "InProcessSenders.h"

InProcessSenders::InProcessSenders (const juce::File& document)
{
    // Installed before the load, because loading the document builds the engines.
    juce::Logger::setCurrentLogger (&quiet);
    loaded = WorkspaceDocument::load (document, workspace);
}

InProcessSenders::~InProcessSenders()
{
    workspace.clear();
    juce::Logger::setCurrentLogger (nullptr);
}

void InProcessSenders::playAll()
{
    // As the play button does: the outputs jump to its time, it runs, they follow.
    for (int i = 0; i < workspace.getNumInputs(); ++i)
        if (auto* generator = dynamic_cast<GeneratorInput*> (&workspace.getInput (i)))
            generator->play();
}

void InProcessSenders::flushLogs()
{
    for (int i = 0; i < workspace.getNumOutputs(); ++i)
        workspace.getOutput (i).getEngine().flushLog();
}

int InProcessSenders::runningCount() const
{
    int running = 0;
    for (int i = 0; i < workspace.getNumOutputs(); ++i)
    {
        const auto& engine = workspace.getOutput (i).getEngine();
        // An output counts only when its engine is running and its sender thread is too; an engine
        // running without its thread adds 0.
        running += engine.isRunning() && engine.isSenderThreadRunning() ? 1 : 0;
    }
    return running;
}
