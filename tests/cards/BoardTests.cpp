/*
 * Checks the routing board as a user drives it: module names that fill numbering gaps, the layout
 * of input cards, sender cards and the add bar, and routings made, reordered and deleted by mouse
 * drags. Most tests use a clocked workspace fixture that gives access to the board through board()
 * and to its owner through top. Effects of clicks are checked only after deliverPostedMessages has
 * run. Two tests write PNG snapshots, and only when MIREVO_SCREENSHOT_DIR is set.
 */
#include <gtest/gtest.h>

#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "cards/SenderComponent.h"
#include "model/ModuleNaming.h"
#include "support/MessageLoop.h"
#include "support/WorkspaceFixture.h"

// nextModuleName returns the prefix plus the lowest number that no existing name uses, and it
// ignores other prefixes and free text. In outOfOrderNeedsRestart, a single pass would try 1, pass
// "Generator 2", find "Generator 1", move on to 2 and never look back. The expected "Generator 3"
// needs the scan to start over after each hit.
TEST (ModuleNaming, FillsTheFirstGapAndRestartsTheScan)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        juce::StringArray existing;
        const char* expected;
    };

    const Case cases[] = {
        { "emptyColumn", "Sender ", {}, "Sender 1" },
        { "gapAtTwo", "Generator ", { "Generator 1", "Generator 3" }, "Generator 2" },
        { "outOfOrderNeedsRestart", "Generator ", { "Generator 2", "Generator 1" }, "Generator 3" },
        { "otherKindsIgnored", "Receiver ", { "Generator 1", "ORV Reader 1" }, "Receiver 1" },
        { "renamedCardsDoNotCount", "Generator ", { "Stage left", "Generator 2" }, "Generator 1" },
    };

    // SCOPED_TRACE tags any failure with the case name, because every case goes through the same
    // EXPECT.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (nextModuleName (c.prefix, c.existing), c.expected);
    }
}

namespace
{
// Time stands still unless a test moves it: a running generator's position
// comes from the clock, never from how long the test happened to wait.
using BoardTest = ClockedWorkspaceFixture;
} // namespace

TEST_F (BoardTest, EmptyBoardHeightFollowsTheOwner)
{
    // An empty board is the owner's height less 104. A height of 800 gives 696, and after the
    // owner is resized to 1000 the board is 896.
    EXPECT_EQ (board().getHeight(), 800 - 104);
    top->setSize (1500, 1000);
    EXPECT_EQ (board().getHeight(), 1000 - 104);
    EXPECT_FALSE (top->hasModules());
}

TEST_F (BoardTest, CardsAndAnchorsForSeveralInputs)
{
    for (int i = 0; i < 5; ++i)
        board().addGenerator (board().nextInputName ("Generator "));

    // Cards stack at a 200 px pitch. Card 2 spans y 400 to 600, so its anchor centre is at 500,
    // and every anchor sits at x 368.
    ASSERT_EQ (board().inputCards.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (board().inputCards[i]->getBounds(), juce::Rectangle<int> (10, 200 * i, 350, 200));
        EXPECT_EQ (board().inputCards[i]->getInputName(), "Generator " + juce::String (i + 1));
        EXPECT_EQ (board().inputAnchorX[(size_t) i], 368);
        EXPECT_EQ (board().inputCentreY[(size_t) i], 200 * i + 100);
        // The hosted module fills its card, the delete button sits on top of it.
        auto* generator = board().inputCards[i]->getGenerator();
        EXPECT_EQ (generator->getBounds(), juce::Rectangle<int> (0, 0, 350, 200));
        EXPECT_EQ (board().inputCards[i]->deleteButton.getBounds(), juce::Rectangle<int> (300, 20, 30, 30));
    }
    // Five cards need 5 × 200 = 1000 px, more than the 896 the owner leaves, so the board grows to
    // fit its content.
    EXPECT_EQ (board().getHeight(), 1000) << "five inputs are taller than the owner";
    EXPECT_TRUE (top->hasModules());

    // The click only posts the deletion, so nothing changes until messages are delivered. Removing
    // "Generator 2" moves "Generator 3" up to y 200 and reopens the gap at 2, which nextInputName
    // fills again.
    board().inputCards[1]->deleteButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    ASSERT_EQ (board().inputCards.size(), 4);
    EXPECT_EQ (board().inputCards[1]->getInputName(), "Generator 3");
    EXPECT_EQ (board().inputCards[1]->getY(), 200);
    EXPECT_EQ (board().nextInputName ("Generator "), "Generator 2");
}

TEST_F (BoardTest, OutputColumnFollowsTheBoardWidth)
{
    auto* sender = board().addSender (board().nextSenderName());
    // The output column starts 450 px left of the board's right edge. A sender sits 25 px into it
    // at 400 × 275, and its centreY is 275 / 2 = 137 by integer division.
    const auto columnX = board().getWidth() - 450;
    EXPECT_EQ (board().getOutputColumnX(), columnX);
    EXPECT_EQ (sender->getBounds(), juce::Rectangle<int> (columnX + 25, 0, 400, 275));
    EXPECT_EQ (sender->centreY, 137);
    EXPECT_EQ (board().outputAnchorX[0], columnX);
    EXPECT_EQ (board().nextSenderName(), "Sender 2");
}

TEST (InputCard, UnknownKindHasNoName)
{
    // An input of a kind no card shows (a later version's) gets an empty frame.
    struct LaterKind : WorkspaceInput
    {
        // A kind value that no card type handles: the card then reports "Unknown" and hosts no
        // module card.
        InputKind getKind() const noexcept override { return static_cast<InputKind> (7); }
        void rename (const juce::String&) override {}
        juce::String getModuleName() const override { return "Later"; }
        int getInputState() const override { return stopped; }
        int getInputTimeMs() const override { return 0; }
    } later;

    // Both pointer arguments are null, and only the input reference is supplied.
    LeftComponent card (nullptr, later, nullptr);
    EXPECT_EQ (card.getInputName(), "Unknown");
    EXPECT_EQ (card.getModuleCard(), nullptr);
}

TEST (AddBar, CollapsesAndExpands)
{
    AddComponent bar;
    bar.setBounds (20, 20, 300, 40);

    // A new bar starts collapsed with the generator button hidden, and the bounds checked below
    // belong to that collapsed layout inside 300 × 40.
    EXPECT_TRUE (bar.isCollapsed());
    EXPECT_FALSE (bar.generatorButton.isVisible());
    EXPECT_EQ (bar.openButton.getBounds(), juce::Rectangle<int> (10, 5, 30, 30));
    EXPECT_EQ (bar.receiverButton.getBounds(), juce::Rectangle<int> (73, 0, 71, 40));
    EXPECT_EQ (bar.closeButton.getBounds(), juce::Rectangle<int> (274, 5, 20, 20));

    // The open click takes effect only once posted messages are delivered. Choosing a kind, here
    // the ORV button, collapses the bar again.
    bar.openButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (bar.isCollapsed());
    for (auto* b : { &bar.generatorButton, &bar.receiverButton, &bar.orvButton, &bar.senderButton })
        EXPECT_TRUE (b->isVisible());
    EXPECT_TRUE (bar.closeButton.isVisible());

    bar.orvButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (bar.isCollapsed());
    EXPECT_FALSE (bar.senderButton.isVisible());
}

TEST_F (BoardTest, TwoGeneratorsOneRunning)
{
    auto* first = board().addGenerator (board().nextInputName ("Generator "))->getGenerator();
    auto* second = board().addGenerator (board().nextInputName ("Generator "))->getGenerator();
    // Only the second generator is started, so the first stays in state 1 while the running one
    // reports state 2.
    second->playPauseButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    // The clock moves 300 ms, but the generator shows the change only on its next timer tick.
    // runUntil therefore pumps the message loop for up to 10 s until that tick has happened.
    clock.advance (300);
    ASSERT_TRUE (runUntil ([&]
                           { return second->getInputTimeMs() > 0; },
                           10'000))
        << "the running generator's next tick shows the time that passed";

    EXPECT_EQ (first->getInputState(), 1);
    EXPECT_EQ (second->getInputState(), 2);
    EXPECT_GT (second->getInputTimeMs(), 0);
    EXPECT_FALSE (second->hoursField.isEditable()) << "a running generator's fields are locked";

    const auto shots = juce::SystemStats::getEnvironmentVariable ("MIREVO_SCREENSHOT_DIR", {});
    if (shots.isNotEmpty())
    {
        const auto shot = juce::File (shots).getChildFile ("two-generators.png");
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        juce::PNGImageFormat().writeImageToStream (top->createComponentSnapshot (top->getLocalBounds()), out);
    }
}

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, int x, int y)
{
    // Builds a left-button event at (x, y) with c as both event and originating component. It
    // counts one click, is flagged as dragged since mouse-down, and uses the same point as its
    // mouse-down position.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> p ((float) x, (float) y);
    return { source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
             juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, true };
}

void drag (BaseComponent& board, juce::Point<int> from, juce::Point<int> to, bool release = true)
{
    // Sends three drag events (start, integer midpoint, end) and then an optional release. Passing
    // release as false leaves the drag open, for example for a snapshot.
    board.mouseDrag (mouseAt (board, from.x, from.y));
    board.mouseDrag (mouseAt (board, (from.x + to.x) / 2, (from.y + to.y) / 2));
    board.mouseDrag (mouseAt (board, to.x, to.y));
    if (release)
        board.mouseUp (mouseAt (board, to.x, to.y));
}
} // namespace

TEST_F (BoardTest, DragToConnectMoveAndDelete)
{
    auto* generator = board().addGenerator ("Generator 1")->getGenerator();
    board().addGenerator ("Generator 2");
    auto* first = board().addSender ("Sender 1");
    board().addSender ("Sender 2");
    const auto x = board().getOutputColumnX();
    // Points 10 px right of and below the anchors of the first two inputs, which sit at (368, 100)
    // and (368, 300).
    const juce::Point<int> anchor1 { 378, 110 }, anchor2 { 378, 310 };

    // x + 10 lands inside the output column, at a height within Sender 1's card, which spans y 0
    // to 275.
    drag (board(), anchor1, { x + 10, 40 });
    ASSERT_EQ (board().stackOf (*first).size(), 1);
    EXPECT_EQ (board().stackOf (*first)[0]->input, board().inputCards[0]->getInputModule());

    drag (board(), anchor1, { x + 10, 60 });
    EXPECT_EQ (board().stackOf (*first).size(), 1) << "the same input twice is refused";

    // y 20 is in the upper part of Sender 1's zone, so Generator 2 takes priority 0 and Generator
    // 1 moves down to 1.
    drag (board(), anchor2, { x + 10, 20 });
    ASSERT_EQ (board().stackOf (*first).size(), 2);
    EXPECT_EQ (board().stackOf (*first)[0]->inputName, "Generator 2") << "dropped in the upper part: priority 0";
    EXPECT_EQ (board().stackOf (*first)[1]->priority, 1);

    drag (board(), anchor1, { x - 200, 40 });
    EXPECT_EQ (top->getWorkspace().getRoutings().size(), 2) << "dropped outside every zone";

    // A slot circle of a stack of two sits at a = (k + 1) * 83 below the zone top.
    const auto zoneTop = first->centreY - 125;
    // zoneTop is 137 - 125 = 12, so the slot for k = 0 is at y 95 and the drag starts 10 px below
    // it. Dropping at y 252 moves Generator 2 below Generator 1.
    drag (board(), { x + 10, zoneTop + 83 + 10 }, { x + 10, zoneTop + 240 });
    EXPECT_EQ (board().stackOf (*first)[0]->inputName, "Generator 1") << "moved down within its stack";

    // Slot 0 now holds Generator 1. Dropping it at (600, 600), outside every zone, deletes that
    // routing, and Generator 2's routing moves up to priority 0.
    drag (board(), { x + 10, zoneTop + 83 + 10 }, { 600, 600 });
    EXPECT_EQ (board().stackOf (*first).size(), 1) << "dropped outside: deleted";
    EXPECT_EQ (top->getWorkspace().getRoutings().size(), 1);
    EXPECT_EQ (board().stackOf (*first)[0]->priority, 0);

    // A second output for the screenshot, and a drag left in progress.
    drag (board(), anchor1, { x + 10, 275 + 40 });
    // Starting the first generator puts a running input into the snapshot.
    generator->playPauseButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    // release is false, so the snapshot shows a routing line still being dragged.
    drag (board(), anchor2, { x - 60, 300 }, false);

    const auto shots = juce::SystemStats::getEnvironmentVariable ("MIREVO_SCREENSHOT_DIR", {});
    if (shots.isNotEmpty())
    {
        const auto shot = juce::File (shots).getChildFile ("routing-drag.png");
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        juce::PNGImageFormat().writeImageToStream (top->createComponentSnapshot (top->getLocalBounds()), out);
    }
    // Releasing at (600, 700), outside every zone, ends the drag that was left open above.
    board().mouseUp (mouseAt (board(), 600, 700));
}

// Two inputs may carry one name (documents and renames allow it): renaming
// one renames its own routings only.
TEST_F (BoardTest, RenamingAnInputRenamesOnlyItsOwnRoutings)
{
    auto* first = board().addGenerator ("Camera")->getGenerator();
    board().addGenerator ("Camera");
    board().addSender ("Sender 1");
    board().addSender ("Sender 2");
    auto* fromFirst = board().connect (0, 0, 0);
    auto* fromSecond = board().connect (1, 1, 0);
    ASSERT_NE (fromFirst, nullptr);
    ASSERT_NE (fromSecond, nullptr);

    // sendNotificationSync runs the rename through the label's listener at once. Only the routing
    // from the first card changes, even though both inputs were called "Camera".
    first->nameLabel.setText ("Camera left", juce::sendNotificationSync);

    EXPECT_EQ (fromFirst->inputName, "Camera left");
    EXPECT_EQ (fromSecond->inputName, "Camera");
}
