/*
 * Checks how a sender card on the workspace board picks and follows its inputs, switches its
 * output codecs, reads its saved settings and queues trigger events. The tests drive the cards by
 * calling their button and label handlers directly instead of through real mouse clicks. The
 * fixture wires two generators to one sender so that the stack slot of each routing becomes its
 * priority, and priority 0 leads. A clocked fixture lets a test move time by hand and then run the
 * generators' timer callbacks itself.
 */
#include <gtest/gtest.h>

#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/mtc/RecordingMidiOutput.h"
#include "core/TimeSource.h"
#include "support/MessageLoop.h"
#include "support/WorkspaceFixture.h"

namespace
{
// Two generators A (priority 0) and B (priority 1) routed to one sender.
struct RoutingRulesTest : ClockedWorkspaceFixture
{
    GeneratorComponent* a = nullptr;
    GeneratorComponent* b = nullptr;
    SenderComponent* sender = nullptr;

    void SetUp() override
    {
        ClockedWorkspaceFixture::SetUp();
        auto& board = top->getBoard();
        // These two start times come back from the sender as its last input time: 10,000 ms while
        // A leads and 50,000 ms while B leads.
        a = board.addGenerator ("A", 10'000, 10'000, 0)->getGenerator();
        b = board.addGenerator ("B", 50'000, 50'000, 0)->getGenerator();
        sender = board.addSender ("Out");
        // The third argument is the stack slot, and the slot becomes the priority. A goes into
        // slot 0 and B into slot 1, so A outranks B whenever both play.
        ASSERT_NE (board.connect (0, 0, 0), nullptr);
        ASSERT_NE (board.connect (1, 0, 1), nullptr);
    }

    // A toggle button flips its state before its handler runs. Doing that here without a
    // notification lets the handler see the state a real click would leave, and it is called once.
    static void click (GeneratorComponent& g, juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        g.buttonClicked (&button);
    }
};
} // namespace

TEST_F (RoutingRulesTest, FailoverByPriority)
{
    click (*b, b->playPauseButton);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 1);
    EXPECT_EQ (sender->getLastInputTime(), 50'000);

    // A has the higher rank, so it takes over at once even though B is still playing.
    click (*a, a->playPauseButton);
    EXPECT_EQ (sender->getActivePriority(), 0) << "A takes over at once";
    EXPECT_EQ (sender->getLastInputTime(), 10'000);

    // After 2000 ms and a tick of each generator, B has reached 52,000 ms. The fallback at the
    // next step uses B's current time, not the time it had when it lost the lead.
    clock.advance (2000);
    a->timerCallback();
    b->timerCallback();

    click (*a, a->playPauseButton);
    EXPECT_EQ (sender->getActivePriority(), 1) << "A stops: B at B's time";
    EXPECT_EQ (sender->getLastInputTime(), 52'000);
    EXPECT_TRUE (sender->isRunning());

    click (*a, a->playPauseButton);
    EXPECT_EQ (sender->getActivePriority(), 0) << "A restarts and takes over";

    // A's fourth click pauses it and B's second click pauses B, so no input is left playing.
    click (*a, a->playPauseButton);
    click (*b, b->playPauseButton);
    EXPECT_FALSE (sender->isRunning()) << "no live input, no keep running";
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
}

TEST_F (RoutingRulesTest, KeepRunningHoldsUntilSwitchedOff)
{
    // This sets the toggle and then calls the handler, the same order as the click helper.
    sender->infinityButton.setToggleState (true, juce::dontSendNotification);
    sender->buttonClicked (&sender->infinityButton);

    // A plays and then pauses. With keep running on, the sender stays running and reports that it
    // is holding.
    click (*a, a->playPauseButton);
    click (*a, a->playPauseButton);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_TRUE (sender->isHolding());

    // Turning keep running off while no input plays stops the sender at once.
    sender->infinityButton.setToggleState (false, juce::dontSendNotification);
    sender->buttonClicked (&sender->infinityButton);
    EXPECT_FALSE (sender->isRunning());
    EXPECT_FALSE (sender->isHolding());
}

TEST_F (RoutingRulesTest, DeletingTheFeedingRoutingFallsBack)
{
    click (*a, a->playPauseButton);
    click (*b, b->playPauseButton);
    ASSERT_EQ (sender->getActivePriority(), 0);

    // Slot 0 holds A's routing. Deleting it leaves B's routing as the only one, and the sender
    // moves to it while B is playing.
    board().deleteRouting (board().stackOf (*sender)[0]);
    EXPECT_EQ (board().stackOf (*sender).size(), 1);
    EXPECT_EQ (sender->getActivePriority(), 1);
    EXPECT_EQ (sender->getLastInputTime(), 50'000);
    EXPECT_TRUE (sender->isRunning());
}

TEST_F (RoutingRulesTest, ReorderSwapsWhoLeads)
{
    click (*a, a->playPauseButton);
    click (*b, b->playPauseButton);
    ASSERT_EQ (sender->getActivePriority(), 0);

    // After the move, B's routing is first in the stack and both priorities are renumbered. B now
    // leads with priority 0 while A, still playing, falls to 1.
    board().moveRouting (0, 1, 0);
    EXPECT_EQ (board().stackOf (*sender)[0]->inputName, "B");
    EXPECT_EQ (board().stackOf (*sender)[0]->priority, 0);
    EXPECT_EQ (board().stackOf (*sender)[1]->priority, 1);
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_EQ (sender->getLastInputTime(), 50'000) << "B leads now";
}

TEST_F (RoutingRulesTest, LimitsAndInsertion)
{
    // Input 0 is already routed to output 0, so a second routing between them is refused.
    EXPECT_EQ (board().connect (0, 0, 0), nullptr) << "duplicate input to the same output";

    // These become inputs 2 to 5 and have no routings yet.
    for (auto name : { "C", "D", "E", "F" })
        board().addGenerator (name);

    // Inserting at slot 1 pushes B down to slot 2, and B's priority follows its slot.
    ASSERT_NE (board().connect (2, 0, 1), nullptr) << "dropped in the middle";
    EXPECT_EQ (board().stackOf (*sender)[1]->inputName, "C");
    EXPECT_EQ (board().stackOf (*sender)[2]->inputName, "B");
    EXPECT_EQ (board().stackOf (*sender)[2]->priority, 2);

    // Slot 9 lies past the end of the stack, yet the connect still succeeds and the routing is
    // placed after the existing ones.
    ASSERT_NE (board().connect (3, 0, 9), nullptr);
    ASSERT_NE (board().connect (4, 0, 9), nullptr);
    EXPECT_EQ (board().stackOf (*sender).size(), 5);
    // The stack already holds five routings. The workspace count below shows that the refused
    // connect added nothing.
    EXPECT_EQ (board().connect (5, 0, 0), nullptr) << "a sixth routing is refused";
    EXPECT_EQ (top->getWorkspace().getRoutings().size(), 5);
}

TEST_F (RoutingRulesTest, DeletingTheSenderDeletesItsRoutings)
{
    // Deleting the sender also removes every routing that fed it, not just the card.
    board().deleteSender (sender);
    EXPECT_TRUE (top->getWorkspace().getRoutings().isEmpty());
    EXPECT_TRUE (board().outputs.isEmpty());
}

TEST_F (RoutingRulesTest, OffsetAndRateMoveTheOutputGrid)
{
    // Rate index 1 is 25 fps, as the rate text test further down shows.
    sender->setFrameRate (1, false);
    auto& p = sender->settingsPanel;
    // 24 frames at 25 fps is 24 × 40 ms = 960 ms.
    p.offsetSubSecond.setText ("24", juce::dontSendNotification);
    sender->labelTextChanged (&p.offsetSubSecond);
    EXPECT_EQ (sender->getOffsetMs(), 960);

    // At 25 fps the frames run from 0 to 24, so "25" is refused. The label goes back to "24" and
    // the offset stays at 960 ms.
    p.offsetSubSecond.setText ("25", juce::dontSendNotification);
    sender->labelTextChanged (&p.offsetSubSecond);
    EXPECT_EQ (sender->getOffsetMs(), 960);
    EXPECT_EQ (p.offsetSubSecond.getText(), "24");

    click (*a, a->playPauseButton);
    // A's 10,000 ms plus the 960 ms offset gives 10,960 ms.
    EXPECT_EQ (sender->getClock().targetTimeAt (TimeSource::highResolutionMs()), 10'960);
    EXPECT_EQ (sender->getClock().frameCounter.load(), 274) << "10.96 s at 25 fps";
    // 10,960 ms is 10 s plus 960 ms, and 960 ms is 24 frames of 40 ms each.
    EXPECT_EQ (sender->getClockText(), "00:00:10.24");

    // Index 3 is 29.97 DF. The frame counter is recomputed for the same 10,960 ms target, so a
    // rate change keeps the position and only moves it onto the new frame grid.
    sender->setFrameRate (3, false);
    EXPECT_EQ (sender->getClock().getRate(), fps2997);
    EXPECT_EQ (sender->getClock().frameCounter.load(), frameCounterAtOrAfter (10'960, fps2997).counter);
}

TEST_F (WorkspaceFixture, SenderModesDriveTheMidiAndArtNetCodecs)
{
    auto& b = board();
    auto* sender = b.addSender ("Out");
    auto& mtc = sender->getMtcSender();
    auto& artNet = sender->getArtNetSender();
    auto& panel = sender->settingsPanel;

    // Two MIDI outputs where the system has none; the display timer lists
    // them at its second look.
    auto bench = std::make_shared<MidiBench>();
    bench->devices.add (juce::MidiDeviceInfo ("Desk", "desk"));
    bench->devices.add (juce::MidiDeviceInfo ("Stage", "stage"));
    mtc.setDevices (std::make_unique<RecordingMidiDevices> (bench));
    sender->timerCallback();
    sender->timerCallback();
    ASSERT_EQ (panel.midiOutputBox.getNumItems(), 2);

    // Only the most recently opened output is checked. Earlier outputs stay in the list but play
    // no part here.
    const auto openOutputRunning = [&]
    { return ! bench->opened.empty() && bench->opened.back()->running.load(); };

    // Each step holds an action and the state expected after it. outputsOpened counts every output
    // opened so far, and row is the one settings row that should be visible, or null when none
    // should be.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        int mode;
        bool midiEnabled;
        bool artNetEnabled;
        size_t outputsOpened;
        bool outputRunning;
        juce::Component* row;
    };

    // The output name is captured by value. The synchronous notification makes the box's listener
    // run before the checks that follow.
    const auto pick = [&] (const char* output)
    { return [&, output]
      { panel.midiOutputBox.setText (output, juce::sendNotificationSync); }; };
    const auto press = [&] (juce::Button& button)
    { return [&]
      { sender->buttonClicked (&button); }; };

    // The steps run in this order, and each step's expected state depends on the steps before it.
    const Step steps[] = {
        // Without an open audio device the MIDI output opens only when chosen.
        { "midiOn", press (sender->midiButton), SenderComponent::midi, true, false, 0, false, &panel.midiOutputBox },
        { "choosingOpensInMidiMode", pick ("Stage"), SenderComponent::midi, true, false, 1, true, &panel.midiOutputBox },
        { "artNetStopsTheMidiOutput", press (sender->artNetButton), SenderComponent::artNet, false, true, 1, false, &panel.addressLabel },
        { "choosingOnlyStoresInArtNetMode", pick ("Desk"), SenderComponent::artNet, false, true, 1, false, &panel.addressLabel },
        { "artNetOff", press (sender->artNetButton), SenderComponent::none, false, false, 1, false, nullptr },
        { "midiAgain", press (sender->midiButton), SenderComponent::midi, true, false, 1, false, &panel.midiOutputBox },
        { "choosingAgainOpens", pick ("Stage"), SenderComponent::midi, true, false, 2, true, &panel.midiOutputBox },
        { "extStopsTheMidiOutput", press (sender->extButton), SenderComponent::ext, false, false, 2, false, &panel.triggerModeBox },
        { "artNetFromExt", press (sender->artNetButton), SenderComponent::artNet, false, true, 2, false, &panel.addressLabel },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        EXPECT_EQ (sender->getOutputMode(), step.mode);
        EXPECT_EQ (mtc.enabled.load(), step.midiEnabled);
        EXPECT_EQ (artNet.enabled.load(), step.artNetEnabled);
        if (step.artNetEnabled)
        {
            EXPECT_TRUE (artNet.running.load()) << "armed, so that a running sender sends at once";
        }
        // The opened list only grows, so a stopped MIDI output shows up as not running rather than
        // as fewer outputs.
        EXPECT_EQ (bench->opened.size(), step.outputsOpened);
        EXPECT_EQ (openOutputRunning(), step.outputRunning);

        // Exactly one of the four rows may be visible, the one named by the step. A null row means
        // all four are hidden.
        for (auto* row : std::initializer_list<juce::Component*> { &panel.audioOutputBox, &panel.midiOutputBox, &panel.addressLabel, &panel.triggerModeBox })
            EXPECT_EQ (row->isVisible(), row == step.row);
    }

    // The last output chosen, "Stage", is kept, and the opened device is the one whose identifier
    // is "stage".
    EXPECT_EQ (sender->getMidiOutputName(), "Stage");
    EXPECT_EQ (bench->opened.back()->identifier, "stage");
}

// A document's sender in a time display mode shows its time from the start;
// its first, unforced refresh has no earlier time to compare with.
TEST_F (WorkspaceFixture, SenderFromADocumentInEveryTimeDisplayMode)
{
    for (int clockMode = 1; clockMode <= 3; ++clockMode)
    {
        SCOPED_TRACE (clockMode);
        WorkspaceOutput::Settings saved;
        saved.fromDocument = true;
        saved.name = "Sender 1";
        saved.outputMode = 2;
        // Index 1 is 25 fps.
        saved.frameRateIndex = 1;
        saved.audioChannel = "no audio";
        saved.displayMode = clockMode;
        auto& sender = *board().addSender (saved);
        EXPECT_TRUE (sender.getClockText().startsWith ("00:00:00")) << sender.getClockText();

        // 3,723,004 ms is 1 h, 2 min, 3 s and 4 ms, so the text starts with 01:02:03.
        sender.syncToInput (3'723'004);
        EXPECT_TRUE (sender.getClockText().startsWith ("01:02:03")) << sender.getClockText();
        // Deleting the sender frees the board so the next mode starts with a fresh card.
        board().deleteSender (&sender);
    }
}

// The card shows the rate its output has from the document, not the default
// (a card once showed "24FPS" over outputs sending 25 and 29.97 DF).
TEST_F (WorkspaceFixture, SenderFromADocumentShowsItsRate)
{
    // The index is the saved frame rate index, and the text is the rate the card should show for
    // it.
    for (const auto& [index, text] : { std::pair { 0, "24FPS" }, { 1, "25FPS" }, { 2, "30FPS" }, { 3, "29.97FPS DF" } })
    {
        SCOPED_TRACE (text);
        WorkspaceOutput::Settings saved;
        saved.fromDocument = true;
        saved.name = "Sender 1";
        saved.outputMode = 2;
        saved.frameRateIndex = index;
        saved.audioChannel = "no audio";
        auto& sender = *board().addSender (saved);
        EXPECT_EQ (sender.getRateText(), juce::String (text));
        board().deleteSender (&sender);
    }
}

using SenderCardTriggers = WorkspaceFixture;

// The workspace's settings and queue, as its outputs' cards reach them.
TEST_F (SenderCardTriggers, OnlyExtOutputsWithHttpOnQueue)
{
    auto& settings = top->getWorkspace().getHttpSettings();
    auto& queue = top->getWorkspace().getTriggerQueue();
    auto& sender = *board().addSender ("Sender 1");
    settings.enabled = true;
    // The sender is still in its default mode, so nothing is queued even with HTTP switched on.
    sender.queueTriggerEvent (1);
    EXPECT_EQ (queue.size(), 0) << "an SMPTE output queues nothing";

    // triggerClick posts the click, so the posted messages must be delivered before the mode
    // changes to ext.
    sender.extButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    ASSERT_EQ (sender.getOutputMode(), SenderComponent::ext);
    sender.queueTriggerEvent (0);
    auto events = queue.takeAll();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].outputName, "Sender 1");
    EXPECT_EQ (events[0].state, 0);
    // The sender kept its default rate, which is 24 fps.
    EXPECT_EQ (events[0].fps, 24);

    // With HTTP switched off, even an ext output queues nothing.
    settings.enabled = false;
    sender.queueTriggerEvent (1);
    EXPECT_EQ (queue.size(), 0) << "HTTP POST off";
}
