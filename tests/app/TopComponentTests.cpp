/*
 * Exercises TopComponent through a fixture that gives each test its own temporary user folders.
 * Tests build the component alone or inside HostWindow, a window kept off the desktop. They check
 * how it reads and rewrites settings.orvs, lays out board, sidebar toggle and routing view, and
 * sets the window's size limits. They also check how it tracks unsaved changes by digest,
 * serialises, saves and loads workspace documents, and bounds what a document or the add bar can
 * create. Some tests capture alerts by swapping Alert's presenter.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/Settings.h"
#include "app/TopComponent.h"
#include "cards/GeneratorComponent.h"
#include "cards/SenderComponent.h"
#include "displays/Alert.h"
#include "engines/TriggerQueue.h"
#include "support/CapturingLogger.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

namespace
{
// A document window that never reaches the desktop, so layout and titles can
// be checked without a display.
struct HostWindow : juce::DocumentWindow
{
    // The last argument keeps the window off the desktop, so no display is needed.
    HostWindow()
        : DocumentWindow ("Mirevo", juce::Colours::black, DocumentWindow::allButtons, false)
    {
    }
    // Left empty so the close button does nothing here.
    void closeButtonPressed() override {}
};

// temp is declared before folders, so it already exists when folders is built from it; SetUp then
// creates the folders before each test body.
struct TopComponentTest : ::testing::Test
{
    TempFolder temp;
    AppFolders folders = temp.appFolders();

    void SetUp() override { folders.createMissing(); }

    void writeSettings (const juce::String& xml) { ASSERT_TRUE (folders.fileOf ("settings.orvs").replaceWithText (xml)); }
};
} // namespace

TEST_F (TopComponentTest, WithoutSettingsStartsUntitledAtDefaultSize)
{
    // A root other than Config counts as no settings, so the defaults apply: the untitled document
    // in the user folder, at 1236 by 600.
    writeSettings (R"(<Preferences width="2000" height="900"/>)");
    TopComponent top (folders);

    EXPECT_EQ (top.getTitle(), "Mirevo - untitled.orvmv");
    EXPECT_EQ (top.getLastFile(), folders.userFolder.getFullPathName() + "/untitled.orvmv");
    EXPECT_EQ (top.getWidth(), 1236);
    EXPECT_EQ (top.getHeight(), 600);
    EXPECT_FALSE (folders.fileOf ("untitled.orvmv").exists()) << "nothing is written until the user saves";
}

TEST_F (TopComponentTest, SettingsSurviveARestart)
{
    // Leaving this scope destroys the component. The read below then sees 1700 by 650, the size
    // set last, not the 1500 by 800 it started with, so the settings are written at that point.
    // The colour mode 9 passes through both ways.
    writeSettings (R"(<Config width="1500" height="800" lastFile="/shows/opening night.orvmv" fullScreenColorMode="9"/>)");
    {
        TopComponent top (folders);
        EXPECT_EQ (top.getTitle(), "Mirevo - opening night.orvmv");
        EXPECT_EQ (top.getWidth(), 1500);
        EXPECT_EQ (top.getHeight(), 800);
        EXPECT_EQ (top.getFullScreenColorMode(), 9);
        top.setSize (1700, 650);
    }

    const auto reread = Settings::read (folders.fileOf ("settings.orvs"));
    ASSERT_TRUE (reread.has_value());
    EXPECT_EQ (reread->width, 1700);
    EXPECT_EQ (reread->height, 650);
    EXPECT_EQ (reread->lastFile, "/shows/opening night.orvmv");
    EXPECT_EQ (reread->fullScreenColorMode, 9);
}

TEST_F (TopComponentTest, LayoutWithSidebarShownAndHidden)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool sidebar;
        juce::Rectangle<int> toggle, board, routing;
        int minW, minH;
    };

    // At 1286 wide with the sidebar shown, the board takes 889 and the 25-wide toggle sits at 889.
    // The routing view starts at 914 with a width of 372, and 889 + 25 + 372 = 1286. Everything
    // starts 83 down, so a height of 600 leaves 517. The toggle's y is half the height, so 1001
    // gives 500. With the sidebar hidden, the board takes all but the toggle: 1261.
    const Case cases[] = {
        { "shown", 1286, 600, true, { 889, 300, 25, 30 }, { 0, 83, 889, 517 }, { 914, 83, 372, 517 }, 1286, 374 },
        { "shownOddHeight", 2001, 1001, true, { 1604, 500, 25, 30 }, { 0, 83, 1604, 918 }, { 1629, 83, 372, 918 }, 1286, 374 },
        { "hidden", 1286, 600, false, { 1261, 300, 25, 30 }, { 0, 83, 1261, 517 }, {}, 910, 350 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostWindow window;
        // The window owns the component, and false leaves the window's size alone when the content
        // resizes.
        auto* top = new TopComponent (folders);
        window.setContentOwned (top, false);
        top->setSidebarVisible (c.sidebar);
        top->setSize (c.w, c.h);

        EXPECT_EQ (top->getSidebarToggle().getBounds(), c.toggle);
        EXPECT_EQ (top->getBoardViewport().getBounds(), c.board);
        EXPECT_EQ (top->getRoutingViewport().isVisible(), c.sidebar);
        if (c.sidebar)
        {
            EXPECT_EQ (top->getRoutingViewport().getBounds(), c.routing);
        }

        // The limits sit on the window's constrainer, so these checks show the component setting
        // them on its window: 1286 by 374 with the sidebar, 910 by 350 without, and 10000 at most
        // either way.
        auto* constrainer = window.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minW);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minH);
        EXPECT_EQ (constrainer->getMaximumWidth(), 10000);
        EXPECT_EQ (constrainer->getMaximumHeight(), 10000);
    }
}

TEST_F (TopComponentTest, SidebarToggleInvertsAndRestoresLimits)
{
    HostWindow window;
    auto* top = new TopComponent (folders);
    window.setContentOwned (top, false);
    top->setSize (1400, 600);

    // The click's effect is posted, so the messages must be delivered before the layout is
    // checked. Hidden, the board loses only the 25-wide toggle; shown, it loses 397, the toggle
    // plus the 372-wide routing view.
    top->getSidebarToggle().triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_FALSE (top->sidebarVisible);
    EXPECT_EQ (top->getBoardViewport().getWidth(), 1400 - 25);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 910);

    top->getSidebarToggle().triggerClick();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (top->sidebarVisible);
    EXPECT_EQ (top->getBoardViewport().getWidth(), 1400 - 397);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 1286);
}

TEST_F (TopComponentTest, ChangeTrackingIsClearedOnlyBySaveOrLoad)
{
    HostWindow window;
    auto* top = new TopComponent (folders);
    window.setContentOwned (top, false);
    // Loading the untitled path first stores a digest to compare against, and the window is given
    // the component's title so the later name checks start from it.
    top->loadFile (juce::File (top->getLastFile()));
    window.setName (top->getTitle());

    top->checkForChanges();
    EXPECT_FALSE (top->workspaceChanged) << "an untouched workspace has the loaded digest";
    EXPECT_EQ (top->getWorkspaceHash(), WorkspaceDocument::digestOf (top->serialiseWorkspace()));
    EXPECT_EQ (top->getWorkspaceHash().length(), 64);

    top->setSidebarVisible (false);
    top->checkForChanges();
    EXPECT_TRUE (top->workspaceChanged);
    EXPECT_EQ (window.getName(), "Mirevo - untitled.orvmv *");

    // Undoing the change gives back the loaded digest, yet the flag stays set. Only saveFile and
    // loadFile clear it, and each puts the title back without the trailing star.
    top->setSidebarVisible (true);
    top->checkForChanges();
    EXPECT_TRUE (top->workspaceChanged) << "an equal digest does not clear the change";

    top->saveFile();
    EXPECT_FALSE (top->workspaceChanged);
    EXPECT_EQ (window.getName(), "Mirevo - untitled.orvmv");
    const auto saved = juce::File (top->getLastFile());
    // saveFile writes the serialised text to lastFile unchanged.
    EXPECT_EQ (saved.loadFileAsString(), top->serialiseWorkspace());

    top->setSidebarVisible (false);
    top->checkForChanges();
    ASSERT_TRUE (top->workspaceChanged);

    top->loadFile (saved);
    EXPECT_FALSE (top->workspaceChanged);
    EXPECT_TRUE (top->sidebarVisible) << "the document's sidebar switch is applied";
    EXPECT_EQ (window.getName(), "Mirevo - untitled.orvmv");
}

TEST_F (TopComponentTest, LoadingSomethingElseChangesNothing)
{
    TopComponent top (folders);
    top.loadFile (juce::File (top.getLastFile())); // as at start
    const auto lastFile = top.getLastFile();
    const auto notADocument = temp.child ("notes.txt");
    ASSERT_TRUE (notADocument.replaceWithText ("just some text"));

    top.setSidebarVisible (false);
    top.checkForChanges();
    ASSERT_TRUE (top.workspaceChanged);

    // notes.txt is refused as notDocument before anything is replaced, so the flag, the hidden
    // sidebar, lastFile and the title all stay as they were.
    EXPECT_EQ (top.loadFile (notADocument), TopComponent::LoadResult::notDocument);
    EXPECT_TRUE (top.workspaceChanged) << "the unsaved work is still unsaved";
    EXPECT_FALSE (top.sidebarVisible) << "the workspace stays as it was";
    EXPECT_EQ (top.getLastFile(), lastFile);
    EXPECT_EQ (top.getTitle(), "Mirevo - untitled.orvmv");
}

TEST_F (TopComponentTest, EmptyWorkspaceDocumentText)
{
    TopComponent top (folders);
    // The empty document is framework XML with CRLF line ends, and the general element's attribute
    // list is long enough to wrap onto an indented second line.
    EXPECT_EQ (top.serialiseWorkspace(),
               juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "\r\n"
                             "<Config>\r\n"
                             "  <osc ip=\"127.0.0.1\" port=\"9001\" enabled=\"0\"/>\r\n"
                             "  <http address=\"http://127.0.0.1:8080\" identifier=\"\" enabled=\"0\" intervalId=\"1\"/>\r\n"
                             "  <web ip=\"\" port=\"9080\" enabled=\"0\"/>\r\n"
                             "  <general sidebar=\"1\" log=\"1\" fullScreenBootPrimary=\"0\" bootComponentPrimary=\"No Component selected\"\r\n"
                             "           fullScreenBootSecondary=\"0\" bootComponentSecondary=\"No Component selected\"/>\r\n"
                             "</Config>\r\n"));
}

TEST_F (TopComponentTest, DocumentRoundTripKeepsModulesRoutingsAndColours)
{
    TopComponent top (folders);
    top.setSize (1500, 800);
    auto& board = top.getBoard();
    board.addGenerator ("Opening", 3'600'000, 3'600'500, 1);
    auto* sender = board.addSender ("FOH");
    sender->setFrameRate (3, false);
    // setText sends no notification, so labelTextChanged is called directly to apply the offset of
    // -5 seconds, which is stored as -5000 ms.
    sender->settingsPanel.offsetSeconds.setText ("-5", juce::dontSendNotification);
    sender->labelTextChanged (&sender->settingsPanel.offsetSeconds);
    auto* routing = board.connect (0, 0, 0);
    ASSERT_NE (routing, nullptr);
    routing->red = 10;
    routing->green = 200;
    routing->blue = 250;

    const auto text = top.serialiseWorkspace();
    EXPECT_TRUE (text.contains ("<routing input=\"Opening\" output=\"FOH\" r=\"10\" g=\"250\" b=\"200\" priority=\"0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<sender Name=\"FOH\" outputMode=\"0\" fps=\"3\" offset=\"-5000\"")) << text;

    // Save, clear and reload: the reloaded text must equal the text saved, and the load leaves the
    // workspace marked unchanged.
    top.saveFile();
    top.clearWorkspace();
    EXPECT_FALSE (top.hasModules());

    top.loadFile (juce::File (top.getLastFile()));
    EXPECT_EQ (top.serialiseWorkspace(), text) << "a load restores the same document text";
    EXPECT_FALSE (top.workspaceChanged);

    ASSERT_EQ (top.getWorkspace().getRoutings().size(), 1);
    const auto colour = top.getWorkspace().getRoutings()[0]->getColour();
    EXPECT_EQ (colour.red, 10);
    EXPECT_EQ (colour.green, 200);
    EXPECT_EQ (colour.blue, 250);
    // The -5 second offset reads back as -5000 ms, and the frame rate index 3 reads back as
    // fps2997.
    EXPECT_EQ (board.outputs[0]->getOffsetMs(), -5000);
    EXPECT_EQ (board.outputs[0]->getClock().getRate(), fps2997);
    EXPECT_EQ (board.inputCards[0]->getGenerator()->getStartMs(), 3'600'000);
}

TEST_F (TopComponentTest, RoutingBeforeItsModulesIsDropped)
{
    const auto file = folders.fileOf ("order.orvmv");
    // The first routing names modules that do not exist yet and is dropped. The block with Mode 7
    // is not loaded. The last routing, listed after both of its modules, is kept.
    ASSERT_TRUE (file.replaceWithText (R"(<Config>
  <routing input="G" output="S" r="1" g="2" b="3" priority="0"/>
  <leftBlock Name="G" Mode="1"/>
  <leftBlock Name="X" Mode="7"/>
  <sender Name="S"/>
  <routing input="G" output="S" priority="4"/>
</Config>)"));

    TopComponent top (folders);
    top.loadFile (file);
    EXPECT_EQ (top.getBoard().inputCards.size(), 1) << "Mode 7 is ignored";
    ASSERT_EQ (top.getWorkspace().getRoutings().size(), 1);
    EXPECT_EQ (top.getWorkspace().getRoutings()[0]->priority, 4) << "a listed priority past the stack is kept";
    // No r attribute is listed, and the kept routing's red reads as 150.
    EXPECT_EQ (top.getWorkspace().getRoutings()[0]->red, 150);
    EXPECT_EQ (top.getTitle(), "Mirevo - order.orvmv");
}

TEST_F (TopComponentTest, EmptyWorkspaceTextShowsUntilAModuleExists)
{
    TopComponent top (folders);
    top.setSize (1500, 800);

    // Light text pixels inside the text's box, over the dark board.
    const auto lightPixelsInTextBox = [&top]
    {
        // Takes a snapshot of the whole 1500 by 800 component; the loops count pixels brighter
        // than 0.6 in a box 400 wide and 24 high, starting at x 550, y 388.
        const auto image = top.createComponentSnapshot (top.getLocalBounds());
        int count = 0;
        for (int y = 388; y < 412; ++y)
            for (int x = 550; x < 950; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ++count;
        return count;
    };

    // More than 50 light pixels show the empty-workspace text, and a single generator hides it
    // completely.
    EXPECT_GT (lightPixelsInTextBox(), 50);
    top.getBoard().addGenerator ("Generator 1");
    EXPECT_EQ (lightPixelsInTextBox(), 0);
}

TEST_F (TopComponentTest, DocumentHttpAndOscSettingsAreTheLiveOnes)
{
    juce::String text;
    {
        TopComponent top (folders);
        auto& board = top.getBoard();
        // A sender in ext mode is added so the document, and the later load, has an output that
        // queues trigger events.
        board.addSender ("Notifier")->setOutputMode (SenderComponent::ext, true);
        text = top.serialiseWorkspace();
    }
    ASSERT_TRUE (text.contains ("<http address=\"http://127.0.0.1:8080\" identifier=\"\" enabled=\"0\" intervalId=\"1\"/>")) << text;
    // The default http and osc elements are replaced in the text, so the load has to take
    // non-default values from the document.
    text = text.replace ("<http address=\"http://127.0.0.1:8080\" identifier=\"\" enabled=\"0\" intervalId=\"1\"/>",
                         "<http address=\"http://127.0.0.1:8181/cues\" identifier=\"cue1\" enabled=\"1\" intervalId=\"3\"/>")
               .replace ("<osc ip=\"127.0.0.1\" port=\"9001\" enabled=\"0\"/>", "<osc ip=\"127.0.0.1\" port=\"9123\" enabled=\"0\"/>");
    const auto file = folders.fileOf ("notify.orvmv");
    ASSERT_TRUE (file.replaceWithText (text));

    TopComponent top (folders);
    top.loadFile (file);
    auto& http = top.getWorkspace().getHttpSettings();
    EXPECT_TRUE (http.enabled.load()) << "the document switches the live setting the senders read";
    EXPECT_EQ (http.getIdentifier(), "cue1");
    EXPECT_EQ (top.getBoard().getOscPort().getSettings().port, 9123);

    auto& queue = top.getWorkspace().getTriggerQueue();
    // The queue is emptied first, so the count below holds only the one event queued here.
    queue.takeAll();
    ASSERT_EQ (top.getBoard().outputs.size(), 1);
    top.getBoard().outputs[0]->queueTriggerEvent (1);
    EXPECT_EQ (queue.takeAll().size(), 1u) << "an Ext output of the loaded document queues its events";

    // Saved as loaded: one copy of each setting.
    const auto saved = top.serialiseWorkspace();
    EXPECT_TRUE (saved.contains ("<http address=\"http://127.0.0.1:8181/cues\" identifier=\"cue1\" enabled=\"1\"")) << saved;
    EXPECT_TRUE (saved.contains ("intervalId=\"3\"/>")) << saved;
    EXPECT_TRUE (saved.contains ("<osc ip=\"127.0.0.1\" port=\"9123\" enabled=\"0\"/>")) << saved;
}

// Far more modules than a workspace takes: the document loads up to the bound
// of every input kind and says what it left out, the add bar refuses with a
// message, every routing a document lists is kept up to the bound per output
// (which it says it left out), and the full workspace closes quickly.
TEST_F (TopComponentTest, WorkspacesAreBoundedAndAFullOneClosesQuickly)
{
    juce::StringArray alerts;
    Alert::setPresenter ([&] (const juce::String& title, const juce::String& message)
                         { alerts.add (title + ": " + message); });
    const auto restore = std::unique_ptr<void, void (*) (void*)> (nullptr, [] (void*)
                                                                  { Alert::setPresenter ({}); });

    // Builds 300 receivers (Mode 0) and 300 senders, then a Mode 2 reader past the bound. It adds
    // 20 routings to Sender 0, 300 to Sender 1 and one from the reader to Sender 2.
    juce::String document = "<Config>";
    for (int i = 0; i < 300; ++i)
        document << "<leftBlock Name=\"Receiver " << i << "\" Mode=\"0\"/>"
                 << "<sender Name=\"Sender " << i << "\" outputMode=\"2\"/>";
    // A DAW-link reader past the bound once crashed the load (and every start after it).
    document << "<leftBlock Name=\"Reader\" Mode=\"2\"/>";
    for (int i = 0; i < 20; ++i)
        document << "<routing input=\"Receiver " << i << "\" output=\"Sender 0\" priority=\"" << i << "\"/>";
    // The input index wraps at maximumInputs, so every routing to Sender 1 names a receiver that
    // is loaded.
    for (int i = 0; i < 300; ++i)
        document << "<routing input=\"Receiver " << i % BaseComponent::maximumInputs << "\" output=\"Sender 1\" priority=\"" << i << "\"/>";
    document << "<routing input=\"Reader\" output=\"Sender 2\"/>";
    document << "</Config>";
    const auto file = temp.child ("huge.orvmv");
    ASSERT_TRUE (file.replaceWithText (document));

    auto top = std::make_unique<TopComponent> (folders);
    auto& board = top->getBoard();

    const auto loadStart = juce::Time::getMillisecondCounterHiRes();
    top->loadFile (file);
    const auto loadMs = juce::Time::getMillisecondCounterHiRes() - loadStart;

    // The document has 601 modules, and 256 inputs plus 256 outputs are kept. The 89 left out are
    // 44 receivers, 44 senders and the reader.
    EXPECT_EQ (board.inputCards.size(), BaseComponent::maximumInputs);
    EXPECT_EQ (board.outputs.size(), BaseComponent::maximumOutputs);
    EXPECT_EQ (board.stackOf (*board.outputs[0]).size(), 20) << "a document's routings are all kept";
    EXPECT_EQ (board.stackOf (*board.outputs[1]).size(), TopComponent::maximumRoutingsFromDocument);
    EXPECT_TRUE (board.stackOf (*board.outputs[2]).isEmpty()) << "its reader was left out";
    // The load raises two alerts, one for modules and then one for routings.
    ASSERT_EQ (alerts.size(), 2);
    EXPECT_TRUE (alerts[0].startsWith ("Workspace Full: ")) << alerts[0];
    EXPECT_TRUE (alerts[0].contains ("89 modules were left out")) << alerts[0];
    EXPECT_TRUE (alerts[1].contains ("44 routings were left out")) << alerts[1];

    // What was loaded is saved back.
    const auto saved = juce::parseXML (top->serialiseWorkspace());
    // Counts the routing elements in the saved document: the 20 to Sender 0 plus the bounded stack
    // of Sender 1.
    int savedRoutings = 0;
    for (auto* e : saved->getChildWithTagNameIterator ("routing"))
        savedRoutings += e != nullptr ? 1 : 0;
    EXPECT_EQ (savedRoutings, 20 + TopComponent::maximumRoutingsFromDocument);

    // On a full board, the add bar's generator and sender buttons add nothing and each raise one
    // alert.
    board.buttonClicked (&board.addBar.generatorButton);
    board.buttonClicked (&board.addBar.senderButton);
    EXPECT_EQ (board.inputCards.size(), BaseComponent::maximumInputs);
    EXPECT_EQ (board.outputs.size(), BaseComponent::maximumOutputs);
    ASSERT_EQ (alerts.size(), 4);
    EXPECT_TRUE (alerts[2].contains ("at most 256 inputs")) << alerts[2];
    EXPECT_TRUE (alerts[3].contains ("at most 256 outputs")) << alerts[3];

    const auto closeStart = juce::Time::getMillisecondCounterHiRes();
    // Resetting the unique_ptr destroys the full workspace, and this is the time the bound below
    // checks.
    top.reset();
    const auto closeMs = juce::Time::getMillisecondCounterHiRes() - closeStart;
    std::cout << "full workspace: load " << loadMs << " ms, close " << closeMs << " ms\n";
    // Debug build on a shared machine; a release build closes in a fraction of this.
    EXPECT_LT (closeMs, 5000.0);
}

// A refused audio configuration is reported once: it is set aside, the
// default device is used, and the next start finds no file to refuse.
TEST_F (TopComponentTest, ARefusedAudioConfigurationIsSetAsideAndReportedOnce)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    };
    // Four files that cannot be used as a configuration: 1000 nested elements, a
    // 5,000,000-character attribute, a FIFO and a folder.
    const Case cases[] = {
        { "nested", [] (const juce::File& f)
          {
              juce::String text ("<DEVICESETUP>");
              for (int i = 0; i < 1000; ++i)
                  text << "<a>";
              return f.replaceWithText (text);
          } },
        { "oversized", [] (const juce::File& f)
          { return f.replaceWithText ("<DEVICESETUP deviceType=\"" + juce::String::repeatedString ("x", 5'000'000) + "\"/>"); } },
        { "fifo", [] (const juce::File& f)
          { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "folder", [] (const juce::File& f)
          { return f.createDirectory().wasOk(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh temporary folder, so a .refused file from one case cannot affect
        // the next.
        TempFolder caseTemp;
        auto caseFolders = caseTemp.appFolders();
        caseFolders.createMissing();
        const auto config = caseFolders.fileOf ("audioConfig.orvc");
        ASSERT_TRUE (c.make (config));

        juce::StringArray alerts;
        Alert::setPresenter ([&alerts] (const juce::String& title, const juce::String& message)
                             { alerts.add (title + ": " + message); });
        CapturingLogger log;

        {
            // Constructing the component is what reads the configuration: one alert, a log line,
            // and the file renamed with a .refused suffix.
            TopComponent top (caseFolders);
            EXPECT_EQ (alerts.size(), 1) << alerts.joinIntoString ("\n");
            EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Audio configuration set aside as")) << log.getLines().joinIntoString ("\n");
            EXPECT_FALSE (config.exists());
            EXPECT_TRUE (caseFolders.fileOf ("audioConfig.orvc.refused").exists());
        }
        {
            // The second start finds no audioConfig.orvc, so no further alert is raised.
            TopComponent top (caseFolders);
            EXPECT_EQ (alerts.size(), 1) << "no alert at the next start: " << alerts.joinIntoString ("\n");
        }
        // Puts the default presenter back before the next case.
        Alert::setPresenter ({});
    }
}
