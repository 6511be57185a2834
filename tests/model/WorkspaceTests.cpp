#include <gtest/gtest.h>

#include "core/TimeSource.h"
#include "engines/SenderEngine.h"
#include "model/Workspace.h"

// Two workspaces in one process (a test, or a document being recovered
// beside the open one) share no setting: each output queues its events in its
// own workspace, as its own workspace's switch says.
TEST (Workspace, OutputsQueueTriggerEventsOnlyInTheirOwnWorkspace)
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    Workspace show, rehearsal;
    SenderEngine showOut { clock, "Show", nullptr, &show, nullptr };
    SenderEngine rehearsalOut { clock, "Rehearsal", nullptr, &rehearsal, nullptr };
    for (auto* out : { &showOut, &rehearsalOut })
        out->setOutputMode (SenderEngine::ext, true);

    show.getHttpSettings().enabled = true;
    showOut.queueTriggerEvent (1);
    rehearsalOut.queueTriggerEvent (1);

    const auto events = show.getTriggerQueue().takeAll();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].outputName, "Show");
    EXPECT_EQ (rehearsal.getTriggerQueue().size(), 0) << "HTTP is off in the other workspace";

    rehearsal.getHttpSettings().enabled = true;
    rehearsalOut.queueTriggerEvent (0);
    EXPECT_EQ (rehearsal.getTriggerQueue().size(), 1);
    EXPECT_EQ (show.getTriggerQueue().size(), 0);
}

namespace
{
struct Recorder : Workspace::Listener
{
    juce::StringArray events;
    void inputAdded (WorkspaceInput& i) override { events.add ("+" + i.getModuleName()); }
    void inputRemoving (WorkspaceInput& i) override { events.add ("-" + i.getModuleName()); }
    void outputAdded (WorkspaceOutput& o) override { events.add ("+" + o.getName()); }
    void outputRemoving (WorkspaceOutput& o) override { events.add ("-" + o.getName()); }
};
} // namespace

// The workspace owns its modules: views hear of each one coming and going,
// a module goes with its routings (its outputs choose again), and the ticks
// run only while an input needs them.
TEST (Workspace, OwnsItsModulesAndTellsItsViews)
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    Workspace workspace { clock };
    Recorder views;
    workspace.addListener (&views);

    auto* generator = workspace.addGenerator ("Opening", 3'600'000, 3'600'000);
    auto* reader = workspace.addDawLinkInput ("DAW", 1, "Pro Tools");
    WorkspaceOutput::Settings foh;
    foh.name = "FOH";
    auto* output = workspace.addOutput (foh);
    ASSERT_TRUE (generator != nullptr && reader != nullptr && output != nullptr);
    EXPECT_EQ (reader->getInputText(), "Pro Tools") << "a saved choice waits for its instance";
    EXPECT_EQ (workspace.nextInputName ("Generator "), "Generator 1");
    EXPECT_EQ (workspace.findInput ("DAW"), reader);
    EXPECT_EQ (workspace.outputOf (output->getEngine()), output);
    EXPECT_TRUE (workspace.isDawLinkTicking());
    EXPECT_FALSE (workspace.isReceiverTicking()) << "no receiver, nothing to tick every millisecond";

    Routing r;
    r.input = generator;
    r.output = &output->getEngine();
    r.inputName = "Opening";
    r.outputName = "FOH";
    r.priority = 0;
    workspace.getRoutings().add (r);
    ASSERT_TRUE (generator->play());
    EXPECT_TRUE (output->getEngine().isRunning());

    workspace.removeInput (*generator);
    EXPECT_EQ (workspace.getRoutings().size(), 0);
    EXPECT_FALSE (output->getEngine().isRunning()) << "its output chose again and found nothing";

    workspace.removeInput (*reader);
    EXPECT_FALSE (workspace.isDawLinkTicking());
    workspace.clear();
    EXPECT_TRUE (workspace.isEmpty());
    EXPECT_EQ (views.events.joinIntoString (" "), "+Opening +DAW +FOH -Opening -DAW -FOH");
    workspace.removeListener (&views);
}

TEST (Workspace, AFullSideRefusesAnotherModule)
{
    TimeSource::TestClock clock;
    Workspace workspace { clock };
    for (int i = 0; i < Workspace::maximumInputs; ++i)
        ASSERT_NE (workspace.addGenerator ("G" + juce::String (i)), nullptr);

    EXPECT_EQ (workspace.addGenerator ("One too many"), nullptr);
    EXPECT_EQ (workspace.addDawLinkInput ("One too many"), nullptr);
    EXPECT_EQ (workspace.getNumInputs(), Workspace::maximumInputs);
    EXPECT_FALSE (workspace.isDawLinkTicking());
}
