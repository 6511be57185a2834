/*
 * Tests the ORV reader card, which follows position datagrams from DAW instances. Announcements
 * fill its instance box, timecode from the chosen instance runs its clock and any routed sender,
 * and silence stops both. Most tests bypass the socket: they hand datagrams built by
 * DawLinkPackets straight to the reader's input, call showInstanceChanges as a board tick would,
 * and age the input with the fixture clock. The ORVReceiverBoard tests use a real socket inside a
 * private network namespace and skip when none can be made. They check that the board ticks only
 * while readers exist and that datagrams queued while no reader existed are never acted on.
 */
#include <gtest/gtest.h>

#include "cards/ORVReceiver.h"
#include "cards/SenderComponent.h"
#include "displays/FullScreen.h"
#include "displays/FullScreenWindow.h"
#include "support/DawLinkPackets.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"
#include "support/WorkspaceFixture.h"

namespace
{
namespace P = DawLinkPackets;

struct ORVReceiverTest : ClockedWorkspaceFixture
{
    ORVReceiver& addReader()
    {
        // The ORV button's action is posted, so the new card exists only after messages are
        // delivered. It is always the last input card.
        board().addBar.orvButton.triggerClick();
        EXPECT_TRUE (deliverPostedMessages());
        return *board().inputCards.getLast()->getDawLinkReader();
    }

    // One datagram in one board tick.
    static void feed (ORVReceiver& reader, const std::vector<std::uint8_t>& datagram)
    {
        // Handling a datagram and refreshing the box are separate steps. feed does both, so each
        // call stands for one tick.
        reader.getInput().handleDatagram (datagram.data(), (int) datagram.size());
        reader.showInstanceChanges();
    }

    // Silence, aged as the board does every 16 ms.
    void silence (ORVReceiver& reader, int ms)
    {
        // ms is rounded up to whole 16 ms ticks: 80 gives five ticks and 16 gives one.
        for (int t = 0; t < ms; t += 16)
        {
            clock.advance (16);
            reader.getInput().age();
        }
    }

    static void choose (ORVReceiver& reader, int id)
    {
        // Box ids are the instance id plus 1, because JUCE ComboBox ids must be non-zero, and this
        // lets instance 0 be chosen. sendNotificationSync applies the choice at once.
        reader.instanceBox.setSelectedId (id + 1, juce::sendNotificationSync);
    }

    const juce::XmlElement* lastLogRow()
    {
        // Child 0 of the full table is taken to be the newest row.
        return top->getEventLog().getFullTable().getChildElement (0);
    }
};
} // namespace

TEST_F (ORVReceiverTest, AddBarAddsAReaderCard)
{
    auto& first = addReader();
    auto& second = addReader();
    EXPECT_EQ (first.getModuleName(), "ORV Reader 1");
    EXPECT_EQ (second.getModuleName(), "ORV Reader 2");
    ASSERT_EQ (board().inputCards.size(), 2);
    EXPECT_EQ (board().inputCards[1]->getKind(), InputKind::dawLink);
    EXPECT_EQ (board().inputCards[1]->getInputName(), "ORV Reader 2");
    // The reader fills its 350 × 200 card, and its box, clock and unit caption sit at fixed
    // positions inside it.
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (0, 0, 350, 200));
    EXPECT_EQ (second.instanceBox.getBounds(), juce::Rectangle<int> (75, 20, 200, 35));
    EXPECT_EQ (second.clock.getBounds(), juce::Rectangle<int> (25, 65, 300, 50));
    EXPECT_EQ (second.unitCaption.getBounds(), juce::Rectangle<int> (263, 110, 38, 15));
    // Until timecode arrives a new reader is stopped, and its empty box shows the placeholder
    // text.
    EXPECT_EQ (second.getInputState(), 1);
    EXPECT_EQ (second.instanceBox.getTextWhenNoChoicesAvailable(), "No inputs available");
}

TEST_F (ORVReceiverTest, InstanceBoxListsAnnouncementsAndChoosingFollows)
{
    auto& reader = addReader();
    // Instances are listed in the order they were announced, not by id, and nothing is chosen yet.
    feed (reader, P::identification (12, "Stage Left"));
    feed (reader, P::identification (0, "Zero"));
    ASSERT_EQ (reader.instanceBox.getNumItems(), 2);
    EXPECT_EQ (reader.instanceBox.getItemText (0), P::listed ("Stage Left"));
    EXPECT_EQ (reader.instanceBox.getItemText (1), P::listed ("Zero"));
    EXPECT_EQ (reader.getReader().getSelectedInstanceId(), DawLinkReader::noInstance);

    // Timecode from an instance that has been announced but not chosen is ignored.
    feed (reader, P::timecodeOfCount (12, 250, fps25));
    EXPECT_EQ (reader.getInputState(), 1) << "nothing chosen, nothing followed";

    choose (reader, 0);
    feed (reader, P::timecodeOfCount (0, 250, fps25));
    EXPECT_EQ (reader.getInputState(), 2) << "instance 0 can be chosen and followed";

    // 500 frames at 25 fps is 20 s, which is 20'000 ms.
    choose (reader, 12);
    EXPECT_EQ (reader.getInputText(), P::listed ("Stage Left"));
    feed (reader, P::timecodeOfCount (12, 500, fps25));
    EXPECT_EQ (reader.getInputTimeMs(), 20'000);
}

TEST_F (ORVReceiverTest, RoutedSenderStartsJumpsAndStopsWithTheHost)
{
    auto& reader = addReader();
    auto* sender = board().addSender (board().nextSenderName());
    ASSERT_NE (board().connect (0, 0, 0), nullptr);
    EXPECT_FALSE (sender->isRunning());

    feed (reader, P::identification (7, "Deck"));
    choose (reader, 7);

    // 250 frames at 25 fps is 10 s. The first frame from the chosen instance starts the reader and
    // its routed sender at priority 0, synced to 10'000.
    feed (reader, P::timecodeOfCount (7, 250, fps25));
    EXPECT_EQ (reader.getInputState(), 2);
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_EQ (sender->getLastInputTime(), 10'000);
    EXPECT_TRUE (top->getWorkspace().getRoutings()[0]->active);

    struct Step
    {
        const char* what;
        int count;
        juce::int64 expectedLastSync;
    };
    // Each step comes 40 ms later, one frame at 25 fps. Frames 251 and 252 follow on, so the
    // sender is not relocated and its last sync stays at 10'000. Frame 254 skips one, which
    // relocates to 254 × 40 = 10'160. 25 × 3600 frames is one hour, 3'600'000 ms.
    const Step steps[] = {
        { "next frame: no relocation", 251, 10'000 },
        { "next frame again", 252, 10'000 },
        { "two-frame step relocates", 254, 10'160 },
        { "locate relocates", 25 * 3600, 3'600'000 },
    };
    for (const auto& s : steps)
    {
        clock.advance (40);
        reader.getInput().age();
        feed (reader, P::timecodeOfCount (7, s.count, fps25));
        EXPECT_EQ (sender->getLastInputTime(), s.expectedLastSync) << s.what;
        EXPECT_TRUE (sender->isRunning()) << s.what;
    }

    // 80 ms is five 16 ms ticks without data, which is not yet a stop. One more tick, 96 ms in
    // all, stops the reader and the sender, deactivates the routing and turns the clock light
    // blue.
    silence (reader, 80);
    EXPECT_TRUE (sender->isRunning()) << "80 ms of silence is not yet a stop";
    silence (reader, 16);
    EXPECT_EQ (reader.getInputState(), 1);
    EXPECT_FALSE (sender->isRunning());
    EXPECT_FALSE (top->getWorkspace().getRoutings()[0]->active);
    EXPECT_EQ (reader.clock.getLabel().findColour (juce::Label::textColourId), juce::Colours::lightblue);

    // The host resumes exactly one frame later: no jump, but the sender,
    // which ran on while the host stopped, is placed on the host's position.
    clock.advance (1000);
    // Frame 90'001 is 3'600'040 ms, one frame past where the host stopped, and the sender restarts
    // from that position.
    feed (reader, P::timecodeOfCount (7, 25 * 3600 + 1, fps25));
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getLastInputTime(), 3'600'040);
}

TEST_F (ORVReceiverTest, ClockRateAndLogShowAcceptedLabels)
{
    auto& reader = addReader();
    feed (reader, P::identification (3, "Deck"));
    choose (reader, 3);

    // The fields are hours, minutes, seconds and frames 1:00:00:02 at a nominal 30 fps, and the
    // last argument shows up as DF on the label and in the log. The frame count is 3600 × 30 + 2 =
    // 108'002.
    feed (reader, P::timecode (3, { 1, 0, 0, 2 }, 30, 1));
    EXPECT_EQ (reader.getFrameCount(), 108'002);
    EXPECT_EQ (reader.getInputTimeMs(), 3'600'063);
    EXPECT_EQ (reader.rateLabel.getText(), "29.97FPS DF");
    EXPECT_TRUE (reader.rateLabel.isVisible());
    EXPECT_EQ (reader.clock.getLabel().getText(), "01:00:00.02");
    EXPECT_EQ (reader.getFullScreenWindow().getFullScreen().getClock().getLabel().getText(), "01:00:00.02");
    EXPECT_EQ (reader.getFullScreenWindow().getFullScreen().getColourState(), FullScreen::runningState);
    EXPECT_EQ (reader.clock.getLabel().findColour (juce::Label::textColourId), juce::Colours::lightgreen);

    // The accepted frame logs an incoming row. It names the card and its type, the chosen
    // instance's announced name, the frame as displayed and the nominal rate.
    auto* row = lastLogRow();
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getStringAttribute ("InOut"), "In");
    EXPECT_EQ (row->getStringAttribute ("Source"), "ORV Reader 1");
    EXPECT_EQ (row->getStringAttribute ("Type"), "ORV Receiver");
    EXPECT_EQ (row->getStringAttribute ("SourceInfo"), "Deck") << "trailing padding removed";
    EXPECT_EQ (row->getStringAttribute ("Frame"), "01:00:00.02");
    EXPECT_EQ (row->getStringAttribute ("FPS"), "30");
    EXPECT_EQ (row->getStringAttribute ("DF"), "True");

    // A rate field of 31 is shown as "30 FPS". The card and the full-screen rate label both follow
    // the latest datagram.
    feed (reader, P::timecode (3, { 0, 0, 10, 5 }, 31));
    EXPECT_EQ (reader.rateLabel.getText(), "30 FPS");
    feed (reader, P::timecode (3, { 0, 0, 10, 5 }, 25));
    EXPECT_EQ (reader.rateLabel.getText(), "25 FPS");
    EXPECT_EQ (reader.getFullScreenWindow().getFullScreen().getRateLabel().getText(), "25 FPS");

    // The unit button cycles FF -> mm -> mmm -> FF.
    struct Mode
    {
        const char* caption;
        const char* clockText;
    };
    // {0, 0, 10, 5} at 25 fps is 10 s + 5 × 40 ms = 10'200 ms. It is shown as 10.20 in mm, as
    // 10.200 in mmm, and as frame 05 in FF.
    const Mode modes[] = { { "mm", "00:00:10.20" }, { "mmm", "00:00:10.200" }, { "FF", "00:00:10.05" } };
    for (const auto& m : modes)
    {
        reader.unitButton.triggerClick();
        ASSERT_TRUE (deliverPostedMessages());
        EXPECT_EQ (reader.unitCaption.getText(), m.caption);
        EXPECT_EQ (reader.clock.getLabel().getText(), m.clockText);
    }

    // In hundredths a move of 20 ms is not redrawn, 26 ms is.
    reader.unitButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    feed (reader, P::timecode (3, { 0, 0, 10, 5 }, 25)); // 10 200 ms, shown
    // Forces a redraw so that 10'200 becomes the shown reference for the comparisons below.
    reader.updateClockText (true);
    feed (reader, P::timecode (3, { 0, 0, 10, 5 }, 30)); // 10 166 ms: 34 ms away
    EXPECT_EQ (reader.clock.getLabel().getText(), "00:00:10.16");
    feed (reader, P::timecode (3, { 0, 0, 10, 4 }, 30)); // 10 133 ms: 33 ms away
    EXPECT_EQ (reader.clock.getLabel().getText(), "00:00:10.13");
    feed (reader, P::timecode (3, { 0, 0, 10, 3 }, 25)); // 10 120 ms: 13 ms away
    EXPECT_EQ (reader.clock.getLabel().getText(), "00:00:10.13");
}

// Thousands of new identifiers within one tick cost one rebuild of the box,
// at the tick's end, and leave the choice as it was.
TEST_F (ORVReceiverTest, AnIdentificationFloodRebuildsTheBoxOncePerTick)
{
    auto& reader = addReader();
    feed (reader, P::identification (5, "Chosen"));
    choose (reader, 5);

    // 500 identifiers, 100 to 599, arrive 0.05 ms apart, 25 ms in all. showInstanceChanges is
    // never called, so the box is not rebuilt.
    for (int id = 100; id < 600; ++id)
    {
        clock.advance (0.05);
        const auto datagram = P::identification (id, "Flood");
        reader.getInput().handleDatagram (datagram.data(), (int) datagram.size());
    }
    EXPECT_EQ (reader.instanceBox.getNumItems(), 1) << "nothing rebuilt within the tick";

    reader.showInstanceChanges();
    // The rebuild lists at most maximumInstances entries. The chosen instance 5 stays selected
    // under box id 6.
    EXPECT_EQ (reader.instanceBox.getNumItems(), DawLinkReader::maximumInstances);
    EXPECT_EQ (reader.instanceBox.getSelectedId(), 6);
    EXPECT_EQ (reader.instanceBox.getText(), P::listed ("Chosen"));

    // The choice still works after the flood: its timecode runs the reader and the log names
    // "Chosen".
    feed (reader, P::timecodeOfCount (5, 250, fps25));
    EXPECT_EQ (reader.getInputState(), 2);
    EXPECT_EQ (lastLogRow()->getStringAttribute ("SourceInfo"), "Chosen");
}

TEST_F (ORVReceiverTest, RenamingKeepsItsRoutings)
{
    auto& reader = addReader();
    board().addSender ("FOH");
    ASSERT_NE (board().connect (0, 0, 0), nullptr);

    // A single rename through the label's synchronous notification changes the card name, the
    // routing's input side and the full-screen window's title.
    reader.nameLabel.setText ("Pro Tools", juce::sendNotificationSync);
    EXPECT_EQ (reader.getModuleName(), "Pro Tools");
    EXPECT_EQ (board().inputCards[0]->getInputName(), "Pro Tools");
    EXPECT_EQ (top->getWorkspace().getRoutings()[0]->inputName, "Pro Tools");
    EXPECT_EQ (reader.getFullScreenWindow().getName(), "Pro Tools");
}

TEST_F (ORVReceiverTest, DocumentKeepsTheChoiceByNameAndDisplayMode)
{
    auto& reader = addReader();
    // One unit click changes the display mode from its starting value.
    reader.unitButton.triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    board().addSender ("FOH");
    ASSERT_NE (board().connect (0, 0, 0), nullptr);
    feed (reader, P::identification (4000, "Stage Left"));
    choose (reader, 4000);

    const auto text = top->serialiseWorkspace();
    // The expected text includes the line break and indentation JUCE inserts into the long
    // element. It stores the choice as the listed instance name rather than its id.
    EXPECT_TRUE (text.contains ("<leftBlock Name=\"ORV Reader 1\" Mode=\"2\" input=\"" + P::listed ("Stage Left") + "\"\r\n             fm=\"1\"/>")) << text;
    // Saving and then reloading the saved file must reproduce the same text and leave the
    // workspace unchanged.
    top->saveFile();
    top->loadFile (juce::File (top->getLastFile()));
    EXPECT_EQ (top->serialiseWorkspace(), text);
    EXPECT_FALSE (top->workspaceChanged);

    auto* loaded = board().inputCards[0]->getDawLinkReader();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getDisplayMode(), 1);
    EXPECT_EQ (loaded->instanceBox.getText(), P::listed ("Stage Left"));
    EXPECT_EQ (top->getWorkspace().getRoutings().size(), 1);

    // The reopened project's instance has a new identifier; its first announcement selects it.
    feed (*loaded, P::identification (17, "Stage Left"));
    // The reloaded choice is a name, so the first announcement carrying that name selects instance
    // 17, box id 18. Its timecode then starts the routed sender.
    EXPECT_EQ (loaded->getReader().getSelectedInstanceId(), 17);
    EXPECT_EQ (loaded->instanceBox.getSelectedId(), 18);
    feed (*loaded, P::timecodeOfCount (17, 250, fps25));
    EXPECT_EQ (loaded->getInputState(), 2);
    EXPECT_TRUE (board().outputs[0]->isRunning());
}

TEST_F (ORVReceiverTest, DocumentWithARepeatedReaderNameKeepsBoth)
{
    const auto file = temp.appFolders().fileOf ("twice.orvmv");
    // The repeated "Deck" is renamed to the next free reader name, "ORV Reader 1", and its fm
    // value 2 becomes display mode 2. The Mode 7 entry creates no card.
    ASSERT_TRUE (file.replaceWithText (R"(<Config>
  <leftBlock Name="Deck" Mode="2" input="" fm="0"/>
  <leftBlock Name="Deck" Mode="2" input="" fm="2"/>
  <leftBlock Name="Bad" Mode="7"/>
</Config>)"));
    top->loadFile (file);
    ASSERT_EQ (board().inputCards.size(), 2);
    EXPECT_EQ (board().inputCards[0]->getInputName(), "Deck");
    EXPECT_EQ (board().inputCards[1]->getInputName(), "ORV Reader 1");
    EXPECT_EQ (board().inputCards[1]->getDawLinkReader()->getDisplayMode(), 2);
}

// The board reads the real socket on 127.0.0.1:5300, in a namespace of the
// test's own so that no other program's datagrams or readers interfere.
TEST (ORVReceiverBoard, BoardHandsEveryDatagramToEveryReader)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder temp;
    auto folders = temp.appFolders();
    folders.createMissing();
    std::unique_ptr<TopComponent> top;
    std::unique_ptr<juce::DatagramSocket> plugIn;
    {
        // The workspace and the plug-in socket are created inside the namespace so that both
        // sockets belong to it. They stay there after the scope is left.
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        top = std::make_unique<TopComponent> (folders);
        plugIn = std::make_unique<juce::DatagramSocket> (true);
    }
    top->setSize (1500, 800);
    auto& board = top->getBoard();

    // Sends to the board's port 5300 on loopback and requires the whole datagram to be written.
    const auto send = [&] (const std::vector<std::uint8_t>& d)
    { ASSERT_EQ (plugIn->write ("127.0.0.1", 5300, d.data(), (int) d.size()), (int) d.size()); };

    // Sent before any reader exists: thrown away when the first reader is
    // added. Until then the board has nothing to poll for and its timer
    // stands still.
    send (P::identification (1, "Stale"));
    // A short window in which nothing may start the timer: there is no reader.
    keepRunningFor (50);
    // keepRunningFor runs 50 ms of messages, and the board must still not be ticking.
    EXPECT_FALSE (board.getWorkspace().isDawLinkTicking());

    auto* a = board.addDawLinkReader ("A")->getDawLinkReader();
    auto* b = board.addDawLinkReader ("B")->getDawLinkReader();

    // The stale datagram was discarded when reader A was added, so each box ends up with only
    // "Live".
    send (P::identification (2, "Live"));
    ASSERT_TRUE (runUntil ([&]
                           { return a->instanceBox.getNumItems() == 1 && b->instanceBox.getNumItems() == 1; },
                           2000));
    EXPECT_EQ (a->instanceBox.getItemText (0), P::listed ("Live"));

    // Box id 3 is instance 2.
    a->instanceBox.setSelectedId (3, juce::sendNotificationSync);
    b->instanceBox.setSelectedId (3, juce::sendNotificationSync);

    send (P::timecodeOfCount (2, 250, fps25));
    ASSERT_TRUE (runUntil ([&]
                           { return a->getInputState() == 2 && b->getInputState() == 2; },
                           2000));
    EXPECT_EQ (a->getInputTimeMs(), 10'000);
    EXPECT_EQ (b->getInputTimeMs(), 10'000);

    // Silence: both stop after about a tenth of a second.
    const auto stoppedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runUntil ([&]
                           { return a->getInputState() == 1 && b->getInputState() == 1; },
                           2000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - stoppedAt, 1000u);

    // Without readers the board stops polling; the next reader starts it again and receives.
    board.deleteInputCard (board.inputCards[1]);
    board.deleteInputCard (board.inputCards[0]);
    ASSERT_TRUE (runUntil ([&]
                           { return ! board.getWorkspace().isDawLinkTicking(); },
                           2000));

    auto* c = board.addDawLinkReader ("C")->getDawLinkReader();
    send (P::identification (3, "Again"));
    ASSERT_TRUE (runUntil ([&]
                           { return c->instanceBox.getNumItems() == 1; },
                           2000));
    EXPECT_EQ (c->instanceBox.getItemText (0), P::listed ("Again"));
}

namespace
{
// A workspace whose DAW-link socket lives in a network namespace of the
// test's own, and a plug-in's socket beside it.
struct PrivateDawLink
{
    NetworkNamespace ns;
    TempFolder temp;
    std::unique_ptr<TopComponent> top;
    std::unique_ptr<juce::DatagramSocket> plugIn;

    // Returns false when no namespace exists or it cannot be entered, and the caller then skips
    // with the namespace's reason. Everything is created inside the scope so its sockets live in
    // the namespace.
    bool open()
    {
        if (! ns.isAvailable())
            return false;
        auto folders = temp.appFolders();
        folders.createMissing();
        NetworkNamespace::Scope inside (ns);
        if (! inside.entered())
            return false;
        top = std::make_unique<TopComponent> (folders);
        top->setSize (1500, 800);
        plugIn = std::make_unique<juce::DatagramSocket> (false);
        return true;
    }

    void send (const std::vector<std::uint8_t>& d)
    {
        ASSERT_EQ (plugIn->write ("127.0.0.1", 5300, d.data(), (int) d.size()), (int) d.size());
    }

    BaseComponent& board() { return top->getBoard(); }
};
} // namespace

// The plug-in plays on while no reader exists (the document was replaced by
// one without a reader, or a reader was deleted and added again): a new
// reader never acts on what queued before it, however often readers came and went.
TEST (ORVReceiverBoard, AReaderSeesOnlyWhatArrivedWhileItExisted)
{
    PrivateDawLink link;
    if (! link.open())
        GTEST_SKIP() << link.ns.whyUnavailable();
    auto& board = link.board();

    struct Case
    {
        const char* name;
        bool pollingStoppedMeanwhile;
    };
    const Case cases[] = {
        { "readerDeletedLongAgo", true },
        { "documentReplacedAtOnce", false },
    };

    // Each case starts from an empty board, and the final deleteAllModules leaves it empty again
    // for the next case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* first = board.addDawLinkReader ("First")->getDawLinkReader();
        link.send (P::identification (1, "Earlier"));
        ASSERT_TRUE (runUntil ([&]
                               { return first->getReader().getInstances().size() == 1; },
                               2000));

        // Removes the reader. The first case also waits until ticking has stopped, while in the
        // second case the datagrams below follow immediately.
        board.deleteAllModules();
        if (c.pollingStoppedMeanwhile)
        {
            ASSERT_TRUE (runUntil ([&]
                                   { return ! board.getWorkspace().isDawLinkTicking(); },
                                   2000));
        }

        // The DAW sent its position 12 s before the new reader appears.
        link.send (P::identification (7, "ORV DAW Reader"));
        // 12 × 25 frames is 12 s, sent before the new reader exists.
        link.send (P::timecodeOfCount (7, 12 * 25, fps25));

        auto* reader = board.addDawLinkReader ("DAW")->getDawLinkReader();
        // The reader chooses by name before any announcement arrives. A kept timecode from
        // instance 7 would therefore show as a running state or a non-zero frame count, which the
        // checks below rule out.
        reader->selectInstanceByName (P::listed ("ORV DAW Reader"));
        // A fresh announcement shows when the reader has started receiving.
        link.send (P::identification (8, "Fresh"));
        ASSERT_TRUE (runUntil ([&]
                               { return ! reader->getReader().getInstances().empty(); },
                               2000));

        const auto& instances = reader->getReader().getInstances();
        // Only instance 8 is known, because the queued announcement and timecode for instance 7
        // were dropped.
        ASSERT_EQ (instances.size(), 1u);
        EXPECT_EQ (instances[0].id, 8);
        EXPECT_EQ (reader->getInputState(), 1) << "no position from before the reader existed";
        EXPECT_EQ (reader->getFrameCount(), 0);

        // What comes now is followed.
        link.send (P::identification (7, "ORV DAW Reader"));
        // 13 × 25 frames is 13 s, which is 13'000 ms.
        link.send (P::timecodeOfCount (7, 13 * 25, fps25));
        ASSERT_TRUE (runUntil ([&]
                               { return reader->getInputState() == 2; },
                               2000));
        EXPECT_EQ (reader->getInputTimeMs(), 13'000);
        board.deleteAllModules();
    }
}
