#include <gtest/gtest.h>

#include <random>

#include "core/TimeSource.h"
#include "engines/SenderEngine.h"
#include "model/Workspace.h"
#include "support/CapturingLogger.h"
#include "support/DawLinkPackets.h"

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

namespace
{
struct DawLinkOutcomes : DawLinkInput::Listener
{
    int starts = 0, stops = 0, jumps = 0;
    void dawLinkChanged (const DawLinkReader::Outcome& o) override
    {
        starts += o.started;
        stops += o.stopped;
        jumps += o.jumped && ! o.started;
    }
};
// A workspace with a DAW-link input following "Deck" routed to one 25 fps
// output, on a test clock, its log captured.
struct DawLinkShow
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    CapturingLogger log;
    Workspace workspace { clock };
    DawLinkInput* reader = nullptr;
    WorkspaceOutput* output = nullptr;

    DawLinkShow()
    {
        reader = workspace.addDawLinkInput ("DAW", 0, DawLinkPackets::listed ("Deck"));
        WorkspaceOutput::Settings foh;
        foh.name = "FOH";
        foh.fromDocument = true;
        foh.frameRateIndex = 1;
        output = workspace.addOutput (foh);
        if (! isRouted())
            return;

        Routing r;
        r.input = reader;
        r.output = &output->getEngine();
        r.inputName = "DAW";
        r.outputName = "FOH";
        workspace.getRoutings().add (r);
    }

    bool isRouted() const { return reader != nullptr && output != nullptr; }
};
} // namespace

// The program stalls for 150 ms while the plug-in goes on sending one label
// per frame: what queued meanwhile is read before silence is judged, so the
// reader neither stops nor starts again from an old label, and its output
// is never moved.
TEST (Workspace, AStallOfTheProgramIsNoSilenceOfTheDawLink)
{
    DawLinkShow show;
    ASSERT_TRUE (show.isRouted());
    auto& clock = show.clock;
    auto& workspace = show.workspace;
    auto* reader = show.reader;
    auto* output = show.output;
    ASSERT_TRUE (workspace.getDawLinkSocket().bind (0));
    const auto port = workspace.getDawLinkSocket().getBoundPort();
    juce::DatagramSocket plugIn;
    const auto send = [&] (const std::vector<std::uint8_t>& d)
    { ASSERT_EQ (plugIn.write ("127.0.0.1", port, d.data(), (int) d.size()), (int) d.size()); };
    int label = 300;
    // The plug-in announces itself once a second, as it would.
    const auto sendLabel = [&]
    {
        if (label % 25 == 0)
            send (DawLinkPackets::identification (9, "Deck"));
        send (DawLinkPackets::timecodeOfCount (9, label++, fps25));
    };

    DawLinkOutcomes outcomes;
    reader->setListener (&outcomes);

    const auto tickFor = [&] (int ms)
    {
        for (int t = 0; t < ms; t += Workspace::dawLinkTickMs)
        {
            clock.advance (Workspace::dawLinkTickMs);
            workspace.tickDawLink();
        }
    };

    send (DawLinkPackets::identification (9, "Deck"));
    for (int i = 0; i < 25; ++i)
    {
        sendLabel();
        tickFor (40);
    }
    ASSERT_EQ (outcomes.starts, 1);
    ASSERT_TRUE (output->getEngine().isRunning());

    // The stall: four labels queue while nothing is read. Silence is judged
    // every fourth tick; the stall ends once on each of them.
    for (int phase = 0; phase < Workspace::dawLinkTicksPerAgeing; ++phase)
    {
        tickFor (phase * Workspace::dawLinkTickMs);
        for (int i = 0; i < 4; ++i)
            send (DawLinkPackets::timecodeOfCount (9, label++, fps25));
        clock.advance (150);
        for (int i = 0; i < 10; ++i)
        {
            tickFor (40);
            sendLabel();
        }
        tickFor (8);
    }

    EXPECT_EQ (outcomes.stops, 0) << "a backlog is not silence";
    EXPECT_EQ (outcomes.starts, 1);
    EXPECT_EQ (outcomes.jumps, 0);
    EXPECT_EQ (reader->getReader().frameCount, label - 1);
    EXPECT_TRUE (output->getEngine().isRunning());
    EXPECT_FALSE (show.log.getLines().joinIntoString ("\n").contains ("Relocated"));

    // Real silence still stops it.
    tickFor (120);
    EXPECT_EQ (outcomes.stops, 1);
    reader->setListener (nullptr);
}

// A host whose clock runs 0.1 % fast, its labels arriving with its audio
// blocks' jitter: the routed output runs at the host's rate, so after ten
// minutes it is where the host is, not 600 ms behind, and was never placed
// again.
TEST (Workspace, ADawLinkOutputRunsAtTheHostsRate)
{
    DawLinkShow show;
    ASSERT_TRUE (show.isRouted());
    auto& clock = show.clock;
    auto* reader = show.reader;
    auto* output = show.output;

    const auto feed = [&] (const std::vector<std::uint8_t>& d)
    { reader->handleDatagram (d.data(), (int) d.size()); };
    feed (DawLinkPackets::identification (9, "Deck"));

    std::mt19937 random { 3 };
    std::uniform_real_distribution<double> block (0.0, 5.3); // 256 samples at 48 kHz
    const double speed = 1.001;
    const auto start = clock.highResolutionMs();
    const int first = frameCountOf ({ 10, 0, 0, 0 }, 25);
    const int frames = 25 * 600;
    for (int n = 0; n < frames; ++n)
    {
        const auto arrival = start + n * 40.0 / speed + block (random);
        if (arrival > clock.highResolutionMs())
            clock.advance (arrival - clock.highResolutionMs());
        if (n % 25 == 0)
            feed (DawLinkPackets::identification (9, "Deck"));
        feed (DawLinkPackets::timecodeOfCount (9, first + n, fps25));
    }

    ASSERT_TRUE (output->getEngine().isRunning());
    EXPECT_NEAR ((double) output->getEngine().currentTarget(), (double) reader->getInputTimeMs(), 40.0) << "within a frame of the host";
    EXPECT_NEAR (reader->getPace().speed(), speed, 2e-4);
    EXPECT_FALSE (show.log.getLines().joinIntoString ("\n").contains ("Relocated"));
}
