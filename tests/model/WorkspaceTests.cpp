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
