/*
 * Drives TopComponent's document commands through its command manager. The fixture's DocumentUi
 * hooks answer at once from its fields: the file dialog returns nextChosenPath, alerts and replace
 * questions are recorded, the save question returns answer, and writes can be made to fail. The
 * tests cover the command table and menus, Save as naming and replacing, failed saves, the
 * question before New and Open, refused files, and boot full-screen choices. They also cover
 * command keys typed in other windows, unknown elements in a document, and commands held back
 * while a modal dialog is up.
 */
#include <gtest/gtest.h>

#include "displays/FullScreenWindow.h"
#include "cards/GeneratorComponent.h"
#include "support/TempFolder.h"
#include "app/TopComponent.h"

namespace
{
// A workspace whose dialogs, alerts and save question answer from the test.
struct DocumentCommandsTest : ::testing::Test
{
    // Each test gets its own temporary folder, and the workspace's folders are created inside it.
    TempFolder temp;
    AppFolders folders = temp.appFolders();
    std::unique_ptr<TopComponent> top;

    // A cancelled dialog hands back an empty File here, and the commands treat it as nothing
    // chosen.
    juce::File nextChosenPath;
    int dialogsShown = 0;
    bool lastDialogWasSave = false;
    // The save question answers cancel unless a test sets another answer.
    DocumentUi::Answer answer = DocumentUi::Answer::cancel;
    int questionsAsked = 0;
    bool replaceAnswer = false;
    juce::StringArray replaceQuestions;
    juce::StringArray alerts;
    // When set, every write fails with this message and the disk is not touched; when empty, the
    // real writer runs.
    std::optional<juce::String> failWritesWith;

    void SetUp() override
    {
        folders.createMissing();
        top = std::make_unique<TopComponent> (folders);
        // Runs before the hooks are replaced, so this load uses the component's own DocumentUi.
        top->loadFile (juce::File (top->getLastFile()));

        auto& ui = top->getDocumentUi();
        // Kept before writeFile is replaced, so the injected writer can hand over to it.
        const auto realWriter = ui.writeFile;
        // Each hook calls its done callback before returning, so every command finishes inside
        // invoke.
        ui.choosePath = [this] (bool forSaving, std::function<void (const juce::File&)> done)
        {
            ++dialogsShown;
            lastDialogWasSave = forSaving;
            done (nextChosenPath);
        };
        ui.showAlert = [this] (const juce::String& title, const juce::String& message)
        { alerts.add (title + ": " + message); };
        ui.askToSave = [this] (std::function<void (DocumentUi::Answer)> done)
        {
            ++questionsAsked;
            done (answer);
        };
        ui.askToReplace = [this] (const juce::File& file, std::function<void (bool)> done)
        {
            replaceQuestions.add (file.getFileName());
            done (replaceAnswer);
        };
        ui.writeFile = [this, realWriter] (const juce::File& file, const juce::String& text)
        { return failWritesWith ? juce::Result::fail (*failWritesWith) : realWriter (file, text); };
    }

    // Adds a generator named after the card count, such as "Gen 1" on an empty board, which makes
    // the workspace differ from its file.
    void change() { top->getBoard().addGenerator ("Gen " + juce::String (top->getBoard().inputCards.size() + 1)); }

    // Builds a second workspace on the same folders and returns its text: a real document holding
    // one generator called name.
    juce::String document (const juce::String& name)
    {
        TopComponent other (folders);
        other.getBoard().addGenerator (name, 1000, 1000, 0);
        return other.serialiseWorkspace();
    }

    // Passing false to invokeDirectly runs the command now instead of posting it.
    bool invoke (int command) { return top->getCommandManager().invokeDirectly (command, false); }
};
} // namespace

TEST_F (DocumentCommandsTest, CommandTableAndMenus)
{
    juce::Array<juce::CommandID> ids;
    top->getAllCommands (ids);
    // Commands are listed in registration order, which puts Save as (4) before Save (3).
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 1, 2, 4, 3, 5, 6 }));

    struct Case
    {
        int id;
        const char* name;
        const char* description;
        char key;
    };
    const char* inWindow = "Places the menu bar inside the application window";
    const Case cases[] = {
        { 1, "Preferences", "Preferences", 'p' },
        { 2, "New", inWindow, 'n' },
        { 3, "Save", inWindow, 's' },
        { 4, "Save as", inWindow, 'f' },
        { 5, "Open", inWindow, 'o' },
        { 6, "Log", inWindow, 'l' },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto* info = top->getCommandManager().getCommandForID (c.id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->shortName, c.name);
        EXPECT_EQ (info->description, c.description);
        EXPECT_EQ (info->categoryName, "Menu");
        EXPECT_EQ (info->flags, 0);
        ASSERT_EQ (info->defaultKeypresses.size(), 1);
        // commandModifier is Ctrl on Linux and Windows and Cmd on macOS, so one key table serves
        // every platform.
        EXPECT_EQ (info->defaultKeypresses[0], juce::KeyPress (c.key, juce::ModifierKeys::commandModifier, 0));
        // The key reaches the command through the key mappings every window listens to.
        EXPECT_EQ (top->getCommandManager().getKeyMappings()->findCommandForKeyPress (juce::KeyPress (c.key, juce::ModifierKeys::commandModifier, 0)), c.id);
    }
    // findCommandForKeyPress returns 0 when no command has that key.
    EXPECT_EQ (top->getCommandManager().getKeyMappings()->findCommandForKeyPress (juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)), 0)
        << "Save as is not on command + shift + S";

    EXPECT_EQ (top->getMenuBarNames(), (juce::StringArray { "File", "Options", "Window" }));
    // The item ids of each menu, in order; File holds New, Save as, Save and Open.
    const std::pair<const char*, std::vector<int>> menus[] = { { "File", { 2, 4, 3, 5 } }, { "Options", { 1 } }, { "Window", { 6 } } };
    for (int index = 0; index < 3; ++index)
    {
        const auto& [name, expected] = menus[index];
        auto menu = top->getMenuForIndex (index, name);
        std::vector<int> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            items.push_back (it.getItem().itemID);
            // Each item carries the command manager, so the menu shows the command's key and runs
            // the command through the same table.
            EXPECT_EQ (it.getItem().commandManager, &top->getCommandManager());
        }
        EXPECT_EQ (items, expected) << name;
    }
}

TEST_F (DocumentCommandsTest, SaveAsWritesTheChosenFileAndRenamesTheWorkspace)
{
    change();
    // A bare name with no extension, as it might be typed into the dialog.
    nextChosenPath = temp.child ("opening night");
    ASSERT_TRUE (invoke (TopComponent::saveAsCommand));

    EXPECT_TRUE (lastDialogWasSave);
    const auto saved = temp.child ("opening night.orvmv");
    EXPECT_EQ (top->getLastFile(), saved.getFullPathName()) << "the extension is added to a bare name";
    EXPECT_EQ (saved.loadFileAsString(), top->serialiseWorkspace());
    EXPECT_EQ (top->getTitle(), "Mirevo - opening night.orvmv");
    EXPECT_FALSE (top->workspaceChanged);

    // A cancelled dialog changes nothing.
    nextChosenPath = juce::File();
    change();
    // The empty path set above cancels the dialog, so the last file stays as it was after the
    // first save.
    invoke (TopComponent::saveAsCommand);
    EXPECT_EQ (top->getLastFile(), saved.getFullPathName());
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (DocumentCommandsTest, AFailedSaveIsReportedAndKeepsTheWorkAndTheOldFile)
{
    struct Case
    {
        const char* name;
        std::optional<juce::String> injectedFailure; // else a real failure: the folder is gone
        const char* reason;
    };
    // diskFull injects a message through the writer. folderGone deletes the folder, so the real
    // write fails and the reason comes from the file system.
    const Case cases[] = {
        { "diskFull", juce::String ("No space left on device"), "No space left on device" },
        { "folderGone", std::nullopt, "does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        alerts.clear();
        failWritesWith.reset();

        const auto folder = temp.child (c.name);
        ASSERT_TRUE (folder.createDirectory());
        nextChosenPath = folder.getChildFile ("show.orvmv");
        // A first Save as creates the file, which gives the later saveFile a target and old text
        // to compare against.
        invoke (TopComponent::saveAsCommand);
        const auto before = nextChosenPath.loadFileAsString();
        ASSERT_TRUE (before.isNotEmpty());

        change();
        if (c.injectedFailure)
            failWritesWith = c.injectedFailure;
        else
            ASSERT_TRUE (folder.deleteRecursively());

        // saveFile reports the failure twice: it returns false, and it raises one alert naming the
        // path and the reason.
        EXPECT_FALSE (top->saveFile());
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (alerts[0].startsWith ("File Error: "));
        EXPECT_TRUE (alerts[0].contains (nextChosenPath.getFullPathName())) << alerts[0];
        EXPECT_TRUE (alerts[0].contains (c.reason)) << alerts[0];
        EXPECT_TRUE (top->workspaceChanged) << "still unsaved";
        // Only the injected failure leaves the old file on disk to compare; in folderGone the file
        // was deleted along with its folder.
        if (c.injectedFailure)
        {
            EXPECT_EQ (nextChosenPath.loadFileAsString(), before) << "the previous file is intact";
        }

        // Save As into a place that fails keeps the document where it was.
        const auto kept = top->getLastFile();
        // No folder called gone exists under temp, so this write fails in both cases; for diskFull
        // the injected failure also still applies.
        nextChosenPath = temp.child ("gone/elsewhere.orvmv");
        invoke (TopComponent::saveAsCommand);
        EXPECT_EQ (top->getLastFile(), kept);
        EXPECT_EQ (top->getTitle(), "Mirevo - show.orvmv");
    }
}

TEST_F (DocumentCommandsTest, NewAndOpenAskAboutUnsavedChangesFirst)
{
    const auto other = temp.child ("other.orvmv");
    ASSERT_TRUE (other.replaceWithText (document ("Other")));

    struct Case
    {
        const char* name;
        int command;
        DocumentUi::Answer answer;
        bool saveFails;
        bool goesOn;
        bool savedFirst;
    };
    // goesOn means the command proceeds, and savedFirst means mine holds the unsaved text. Yes
    // saves and then proceeds, a failed save stops everything, No proceeds without saving, and
    // Cancel stops.
    const Case cases[] = {
        { "newYes", TopComponent::newCommand, DocumentUi::Answer::yes, false, true, true },
        { "newYesSaveFails", TopComponent::newCommand, DocumentUi::Answer::yes, true, false, false },
        { "newNo", TopComponent::newCommand, DocumentUi::Answer::no, false, true, false },
        { "newCancel", TopComponent::newCommand, DocumentUi::Answer::cancel, false, false, false },
        { "openYes", TopComponent::openCommand, DocumentUi::Answer::yes, false, true, true },
        { "openYesSaveFails", TopComponent::openCommand, DocumentUi::Answer::yes, true, false, false },
        { "openNo", TopComponent::openCommand, DocumentUi::Answer::no, false, true, false },
        { "openCancel", TopComponent::openCommand, DocumentUi::Answer::cancel, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // SetUp runs again for each case and builds a fresh workspace; the recorded alerts and
        // replace questions are not reset.
        SetUp();
        const auto mine = temp.child (juce::String ("mine-") + c.name + ".orvmv");
        nextChosenPath = mine;
        // Saving as mine first gives the workspace a file, and change() then leaves unsaved work
        // to ask about.
        invoke (TopComponent::saveAsCommand);
        change();
        const auto unsaved = top->serialiseWorkspace();

        answer = c.answer;
        failWritesWith = c.saveFails ? std::optional<juce::String> ("Read-only file system") : std::nullopt;
        questionsAsked = 0;
        dialogsShown = 0;
        // Open's dialog will return other; New shows no dialog at all.
        nextChosenPath = other;
        invoke (c.command);

        EXPECT_EQ (questionsAsked, 1);
        EXPECT_EQ (mine.loadFileAsString() == unsaved, c.savedFirst);
        if (c.goesOn)
        {
            EXPECT_EQ (top->getTitle(), c.command == TopComponent::newCommand ? "Mirevo - untitled.orvmv" : "Mirevo - other.orvmv");
            // When the command goes on, only Open shows its single dialog. When it stops, no
            // dialog appears and the workspace keeps mine and its unsaved text.
            EXPECT_EQ (dialogsShown, c.command == TopComponent::openCommand ? 1 : 0);
        }
        else
        {
            EXPECT_EQ (top->serialiseWorkspace(), unsaved) << "the work is still there";
            EXPECT_EQ (top->getLastFile(), mine.getFullPathName());
            EXPECT_EQ (dialogsShown, 0);
        }
        // Reset so the next case's Save as can write.
        failWritesWith.reset();
    }

    // Nothing to lose: no question.
    SetUp();
    // A fresh workspace with nothing added has no unsaved work, so New asks nothing.
    questionsAsked = 0;
    invoke (TopComponent::newCommand);
    EXPECT_EQ (questionsAsked, 0);
}

TEST_F (DocumentCommandsTest, OpeningSomethingElseIsRefusedInAnAlert)
{
    nextChosenPath = temp.child ("show.orvmv");
    change();
    invoke (TopComponent::saveAsCommand);
    const auto text = top->serialiseWorkspace();

    struct Case
    {
        const char* name;
        juce::String content; // empty: the file does not exist
    };
    // Plain text, XML with another root, and a missing file must each be refused with exactly one
    // alert naming the path.
    const Case cases[] = {
        { "plainText", "just some text" },
        { "otherXml", "<Preferences width=\"1\"/>" },
        { "missing", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        alerts.clear();
        nextChosenPath = temp.child (juce::String (c.name) + ".orvmv");
        // The missing case leaves the path uncreated.
        if (c.content.isNotEmpty())
        {
            ASSERT_TRUE (nextChosenPath.replaceWithText (c.content));
        }

        invoke (TopComponent::openCommand);
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (alerts[0].contains (nextChosenPath.getFullPathName()));
        // A refused file leaves the workspace's text and title as they were saved in show.orvmv.
        EXPECT_EQ (top->serialiseWorkspace(), text);
        EXPECT_EQ (top->getTitle(), "Mirevo - show.orvmv");
    }

    // A real document opens and renames the workspace.
    alerts.clear();
    nextChosenPath = temp.child ("real.orvmv");
    ASSERT_TRUE (nextChosenPath.replaceWithText (document ("Real")));
    invoke (TopComponent::openCommand);
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_EQ (top->getTitle(), "Mirevo - real.orvmv");
    ASSERT_EQ (top->getBoard().inputCards.size(), 1);
    EXPECT_EQ (top->getBoard().inputCards[0]->getInputName(), "Real");
}

TEST_F (DocumentCommandsTest, BootFullScreenNamingNoModuleOrNoDisplayOpensNothing)
{
    change();
    const auto name = top->getBoard().inputCards[0]->getInputName();
    // Edits the serialised text directly and relies on these attributes appearing in this order.
    // The edits turn on both boot flags; the primary names the existing card and the secondary
    // names a module that does not exist.
    auto text = top->serialiseWorkspace()
                    .replace ("fullScreenBootPrimary=\"0\" bootComponentPrimary=\"No Component selected\"",
                              "fullScreenBootPrimary=\"1\" bootComponentPrimary=\"" + name + "\"")
                    .replace ("fullScreenBootSecondary=\"0\" bootComponentSecondary=\"No Component selected\"",
                              "fullScreenBootSecondary=\"1\" bootComponentSecondary=\"Nobody\"");
    const auto file = temp.child ("boot.orvmv");
    ASSERT_TRUE (file.replaceWithText (text));

    // loadFile still reports loaded even though one boot name matches no module.
    ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
    EXPECT_TRUE (top->fullScreenBootPrimary);
    auto* window = top->getBoard().inputCards[0]->getFullScreenWindow();
    ASSERT_NE (window, nullptr);
    // With a display the named module's view opens on display 0; without one, nothing opens and nothing fails.
    EXPECT_EQ (window->isVisible(), juce::Desktop::getInstance().getDisplays().displays.size() > 0);
    // Hidden before the test ends.
    window->setVisible (false);
}

TEST_F (DocumentCommandsTest, PreferencesAndLogCommandsFromEveryWindow)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    juce::DocumentWindow main ("Mirevo", juce::Colours::black, juce::DocumentWindow::allButtons);
    // Added as non-owned content so the window does not delete top, which the fixture still owns;
    // true lets the window's size follow its content.
    main.setContentNonOwned (top.get(), true);
    main.setTopLeftPosition (100, 80);
    main.setVisible (true);

    // Preferences: shown centred on the workspace, then hidden again.
    ASSERT_TRUE (invoke (TopComponent::preferencesCommand));
    auto& preferences = top->getPreferencesWindow();
    EXPECT_TRUE (preferences.isVisible());
    EXPECT_EQ (preferences.getName(), "Preferences");
    const auto centre = top->getScreenBounds().getCentre();
    EXPECT_LE (preferences.getScreenBounds().getCentre().getDistanceFrom (centre), 2);
    // The same command hides the window it showed.
    ASSERT_TRUE (invoke (TopComponent::preferencesCommand));
    EXPECT_FALSE (preferences.isVisible());

    // Ctrl+L typed into a full-screen view and into the Preferences window
    // reaches the workspace's commands just as in the main window.
    change();
    auto* fullScreen = top->getBoard().inputCards[0]->getFullScreenWindow();
    ASSERT_NE (fullScreen, nullptr);
    fullScreen->setVisible (true);
    invoke (TopComponent::preferencesCommand);
    top->timerCallback(); // windows that appeared take the command keys

    const juce::KeyPress ctrlL ('l', juce::ModifierKeys::commandModifier, 0);
    // Each key press goes straight to that window's peer, as if typed into it, and must toggle the
    // log window.
    for (juce::Component* window : { (juce::Component*) fullScreen, (juce::Component*) &preferences })
    {
        const bool shown = top->getLogWindow().isVisible();
        ASSERT_NE (window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress (ctrlL);
        // Compared with the state just before each press, so every press must change the log
        // window's visibility.
        EXPECT_NE (top->getLogWindow().isVisible(), shown) << window->getName();
    }

    fullScreen->setVisible (false);
    preferences.setVisible (false);
    top->getLogWindow().setVisible (false);
    // Clears the content before main is destroyed, leaving top to the fixture.
    main.clearContentComponent();
}

TEST_F (DocumentCommandsTest, UnknownInputKindsAreDroppedAndTheRestLoads)
{
    const auto file = temp.child ("kinds.orvmv");
    // Contains one input with a Mode the loader does not know, one input it does load, and an
    // element it does not know at all.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                                       "  <leftBlock Name=\"Future\" Mode=\"7\"/>\n"
                                       "  <leftBlock Name=\"Gen\" Mode=\"1\" Start=\"5\" StartMs=\"6\" fm=\"0\"/>\n"
                                       "  <unknownElement/>\n"
                                       "</Config>\n"));
    ASSERT_TRUE (top->openRequested (file));
    ASSERT_EQ (top->getBoard().inputCards.size(), 1);
    EXPECT_EQ (top->getBoard().inputCards[0]->getInputName(), "Gen");
    EXPECT_TRUE (alerts.isEmpty());
    // Dropping the unknown parts counts neither as an error nor as a change.
    EXPECT_FALSE (top->workspaceChanged);

    // Saving it again writes what was loaded, and the digest matches the text on disk.
    ASSERT_TRUE (top->saveFile());
    // After the save, the stored hash equals the digest of the file text just written.
    EXPECT_EQ (top->getWorkspaceHash(), WorkspaceDocument::digestOf (file.loadFileAsString()));
    // The dropped input is not written back.
    EXPECT_FALSE (file.loadFileAsString().contains ("Future"));
}

// The name typed is the name saved (".orvmv" added only when it is not there
// already), and an existing document is replaced only when the operator says so.
TEST_F (DocumentCommandsTest, SaveAsKeepsTheTypedNameAndAsksBeforeReplacing)
{
    const auto show = temp.child ("Gala 24.orvmv");
    ASSERT_TRUE (show.replaceWithText (document ("The real show")));
    const auto showText = show.loadFileAsString();

    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // Only a case-insensitive .orvmv counts as the extension: "Gala 24.12" gains .orvmv, while
    // "Loud.ORVMV" is kept as typed.
    const Case cases[] = {
        { "Gala 24.12", "Gala 24.12.orvmv" },
        { "Rehearsal", "Rehearsal.orvmv" },
        { "Matinee.orvmv", "Matinee.orvmv" },
        { "Loud.ORVMV", "Loud.ORVMV" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        change();
        nextChosenPath = temp.child (c.typed);
        ASSERT_TRUE (invoke (TopComponent::saveAsCommand));
        EXPECT_EQ (top->getLastFile(), temp.child (c.saved).getFullPathName());
        EXPECT_TRUE (temp.child (c.saved).existsAsFile());
        EXPECT_EQ (top->getTitle(), juce::String ("Mirevo - ") + c.saved);
    }
    EXPECT_EQ (show.loadFileAsString(), showText) << "no other name touched the show";
    // None of the typed names matched an existing file, so no replace question was asked.
    EXPECT_TRUE (replaceQuestions.isEmpty()) << replaceQuestions.joinIntoString (", ");

    // "Gala 24" names the existing show: the answer decides.
    for (const bool replace : { false, true })
    {
        // replaceQuestions keeps growing across both rounds: it holds one question after keep and
        // two after replace.
        SCOPED_TRACE (replace ? "replace" : "keep");
        change();
        const auto before = top->getLastFile();
        replaceAnswer = replace;
        nextChosenPath = temp.child ("Gala 24");
        invoke (TopComponent::saveAsCommand);
        EXPECT_EQ (replaceQuestions.size(), replace ? 2 : 1);
        EXPECT_EQ (replaceQuestions[replaceQuestions.size() - 1], "Gala 24.orvmv");
        if (replace)
        {
            EXPECT_EQ (show.loadFileAsString(), top->serialiseWorkspace());
            EXPECT_EQ (top->getLastFile(), show.getFullPathName());
            EXPECT_FALSE (top->workspaceChanged);
        }
        else
        {
            EXPECT_EQ (show.loadFileAsString(), showText);
            EXPECT_EQ (top->getLastFile(), before);
            // checkForChanges recomputes the flag, showing that the declined save left the work
            // unsaved.
            top->checkForChanges();
            EXPECT_TRUE (top->workspaceChanged) << "nothing was saved";
        }
    }
}

TEST_F (DocumentCommandsTest, AfterNewNothingHasChanged)
{
    change();
    // No discards the generator, and New goes on.
    answer = DocumentUi::Answer::no;
    ASSERT_TRUE (invoke (TopComponent::newCommand));
    ASSERT_EQ (questionsAsked, 1);
    EXPECT_FALSE (top->hasModules());

    top->checkForChanges();
    EXPECT_FALSE (top->workspaceChanged);

    // Neither opening another document nor a second New asks about the empty workspace.
    ASSERT_TRUE (invoke (TopComponent::newCommand));
    // An empty path means the open dialog was cancelled, which still counts as one dialog shown.
    nextChosenPath = juce::File();
    ASSERT_TRUE (invoke (TopComponent::openCommand));
    EXPECT_EQ (questionsAsked, 1);
    EXPECT_EQ (dialogsShown, 1);
}

// A document command keyed while a dialog is up (Ctrl+O inside the open
// chooser) waits until the dialog has gone instead of starting a second one.
TEST_F (DocumentCommandsTest, DocumentCommandsWaitForAnOpenDialog)
{
    juce::Component dialog;
    // A modal component that is not on screen is enough here; false keeps it from taking focus.
    dialog.enterModalState (false);
    ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    nextChosenPath = juce::File();
    // The command is accepted but held back while the modal component exists.
    ASSERT_TRUE (invoke (TopComponent::openCommand));
    // A timer tick while the dialog is still up runs nothing.
    top->timerCallback();
    EXPECT_EQ (dialogsShown, 0);

    // Other commands are not document commands: the log still toggles.
    const bool logShown = top->getLogWindow().isVisible();
    invoke (TopComponent::logCommand);
    EXPECT_NE (top->getLogWindow().isVisible(), logShown);
    top->getLogWindow().setVisible (false);

    dialog.exitModalState (0);
    ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // The first tick after the modal component is gone runs the held Open, and it runs it only
    // once.
    top->timerCallback();
    EXPECT_EQ (dialogsShown, 1);
    EXPECT_FALSE (lastDialogWasSave);
    top->timerCallback();
    EXPECT_EQ (dialogsShown, 1) << "it ran once";
}

// The boot choice the operator made on the Appearance page is what the next
// save writes, after modules are added or deleted, while it names a module.
TEST_F (DocumentCommandsTest, BootChoiceSurvivesModuleChanges)
{
    auto& board = top->getBoard();
    board.addGenerator ("Stage clock");
    board.addGenerator ("Spare");

    auto& layout = top->getPreferences().getLayoutSettings();
    // sendNotificationSync lets the page react before the next line runs.
    layout.primaryBootToggle.setToggleState (true, juce::sendNotificationSync);
    for (int i = 0; i < layout.primaryBootChoice.getNumItems(); ++i)
        if (layout.primaryBootChoice.getItemText (i) == "Stage clock")
            layout.primaryBootChoice.setSelectedItemIndex (i, juce::sendNotificationSync);
    ASSERT_EQ (layout.primaryBootChoice.getText(), "Stage clock");
    ASSERT_TRUE (top->saveFile());

    // Reads the boot settings from a fresh serialisation each time, which is what the next save
    // would write.
    const auto general = [this]
    {
        const auto xml = juce::parseXML (top->serialiseWorkspace());
        return WorkspaceDocument::readGeneral (*xml->getChildByName ("general"));
    };

    board.addGenerator ("Late addition");
    board.layoutCards();
    EXPECT_TRUE (general().fullScreenBootPrimary);
    EXPECT_EQ (general().bootComponentPrimary, "Stage clock");

    ASSERT_TRUE (top->saveFile());
    // Cards are in the order they were added: Stage clock, Spare, Late addition. Deleting index 1
    // removes Spare, and index 0 later removes Stage clock.
    board.deleteInputCard (board.inputCards[1]);
    board.layoutCards();
    EXPECT_EQ (general().bootComponentPrimary, "Stage clock") << "deleting another module keeps it";

    board.deleteInputCard (board.inputCards[0]);
    board.layoutCards();
    EXPECT_EQ (general().bootComponentPrimary, LayoutSettings::noComponentText) << "its module is gone";
}
