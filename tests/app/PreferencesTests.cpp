/*
 * Checks the preferences window on a workspace fixture: tab switching, colour modes for
 * full-screen views, their persistence in the settings file, the boot full-screen choices, and
 * showing and hiding the window. Button presses go through click, which triggers the button and
 * then delivers the posted messages, because a JUCE triggerClick acts asynchronously. viewModes
 * reads every module's full-screen view, and toggledMode reads the colour toggles. Together they
 * let each test compare what the controls show with what the views use. The last two tests need a
 * display and skip without one.
 */
#include <gtest/gtest.h>

#include "app/Settings.h"
#include "cards/SenderComponent.h"
#include "displays/FullScreenWindow.h"
#include "support/MessageLoop.h"
#include "support/WorkspaceFixture.h"

namespace
{
struct PreferencesTest : WorkspaceFixture
{
    Preferences& preferences() { return top->getPreferences(); }
    LayoutSettings& layout() { return preferences().getLayoutSettings(); }

    // triggerClick only posts the click; delivering the posted messages makes it take effect
    // before the next check.
    void click (juce::Button& button)
    {
        button.triggerClick();
        ASSERT_TRUE (deliverPostedMessages());
    }

    // The colour mode every module's full-screen view shows.
    std::vector<int> viewModes()
    {
        // Inputs come first, then outputs, each in board order. An input card gives a pointer to
        // its window, and a sender gives a reference.
        std::vector<int> modes;
        for (auto* card : board().inputCards)
            modes.push_back (card->getFullScreenWindow()->getFullScreen().getColourMode());
        for (auto* sender : board().outputs)
            modes.push_back (sender->getFullScreenWindow().getFullScreen().getColourMode());
        return modes;
    }

    // Returns the index of the one toggle that is on, or -1 when none is, and flags any second
    // one.
    int toggledMode()
    {
        int on = -1;
        for (int i = 0; i < LayoutSettings::numColourModes; ++i)
            if (layout().colourModeToggles[(size_t) i].getToggleState())
            {
                EXPECT_EQ (on, -1) << "two colour modes on at once";
                on = i;
            }
        return on;
    }

    juce::StringArray itemsOf (const juce::ComboBox& choice)
    {
        juce::StringArray items;
        for (int i = 0; i < choice.getNumItems(); ++i)
            items.add (choice.getItemText (i));
        return items;
    }

    // Wraps the body in an XML declaration and a Config root.
    juce::File writeDocument (const juce::String& name, const juce::String& body)
    {
        const auto file = temp.child (name);
        EXPECT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n" + body + "\n</Config>\n"));
        return file;
    }
};
} // namespace

TEST_F (PreferencesTest, TabsShowTheirPageAndAClickOnTheSelectedTabChangesNothing)
{
    auto& p = preferences();
    p.setSize (600, 400);
    EXPECT_EQ (p.getSelectedTab(), Preferences::audioTab) << "Audio is selected at construction";

    // pages is indexed by tab value, so its order has to match the tab enumeration: audio,
    // external, then appearance.
    const juce::Component* pages[] = { &p.getAudioSetup(), &p.getTriggerSettings(), &p.getLayoutSettings() };
    // Each tab is clicked twice in a row to check that a click on the selected tab keeps it
    // selected and its page shown.
    const Preferences::Tab clicks[] = { Preferences::externalTab, Preferences::externalTab, Preferences::appearanceTab,
                                        Preferences::audioTab, Preferences::audioTab, Preferences::appearanceTab };

    for (const auto tab : clicks)
    {
        SCOPED_TRACE (p.tabButtons[(size_t) tab].getButtonText());
        click (p.tabButtons[(size_t) tab]);
        EXPECT_EQ (p.getSelectedTab(), tab);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (p.tabButtons[(size_t) i].getToggleState(), i == tab) << "tab " << i;
            EXPECT_EQ (pages[i]->isVisible(), i == tab) << "page " << i;
            // In the 600 by 400 window every page sits at x 100 with width 500, leaving the left
            // 100 pixels outside the pages.
            EXPECT_EQ (pages[i]->getBounds(), juce::Rectangle<int> (100, 0, 500, 400)) << "pages fill the rest of the window";
        }
    }
}

TEST_F (PreferencesTest, ColourModeTogglesApplyToEveryFullScreenView)
{
    board().addGenerator ("Generator 1");
    board().addSender ("Sender 1");
    // A fresh settings folder starts at mode 0.
    EXPECT_EQ (toggledMode(), 0) << "a first start shows Standard";

    struct Case
    {
        int click;
        int expectedMode;
        const char* name;
    };
    // The second row clicks the mode that is already on.
    const Case cases[] = {
        { 3, 3, "White on Black" },
        { 3, 3, "a click on the selected mode keeps it" },
        { 1, 1, "Black on White" },
        { 4, 4, "White/Grey on Black" },
        { 0, 0, "Standard" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        click (layout().colourModeToggles[(size_t) c.click]);
        EXPECT_EQ (toggledMode(), c.expectedMode);
        EXPECT_EQ (top->getFullScreenColorMode(), c.expectedMode);
        // One generator and one sender make two views, all in the chosen mode.
        EXPECT_EQ (viewModes(), std::vector<int> (2, c.expectedMode));
    }

    // A click on the selected toggle applies nothing: a view set aside stays aside.
    board().outputs[0]->getFullScreenWindow().getFullScreen().setColourMode (2);
    click (layout().colourModeToggles[0]);
    EXPECT_EQ (toggledMode(), 0);
    EXPECT_EQ (viewModes(), (std::vector<int> { 0, 2 }));

    // Modules added later start in the chosen mode.
    click (layout().colourModeToggles[4]);
    board().addSender ("Sender 2");
    board().addGenerator ("Generator 2");
    board().addDawLinkReader ("ORV Reader 1");
    // Five views: three inputs (Generator 1, Generator 2, ORV Reader 1) and two senders, all
    // starting in mode 4.
    EXPECT_EQ (viewModes(), std::vector<int> (5, 4));
}

TEST_F (PreferencesTest, TheColourModeSurvivesARestartThroughTheSettingsFile)
{
    click (layout().colourModeToggles[3]);
    // The settings are read only after the top component is gone, so the mode must have reached
    // the file by then.
    top.reset();

    const auto settings = Settings::read (temp.appFolders().fileOf ("settings.orvs"));
    ASSERT_TRUE (settings.has_value());
    EXPECT_EQ (settings->fullScreenColorMode, 3);

    top = std::make_unique<TopComponent> (temp.appFolders());
    EXPECT_EQ (toggledMode(), 3) << "White on Black is selected after the restart";
    EXPECT_EQ (top->getFullScreenColorMode(), 3);

    // A stored 9 switches on no toggle, but is kept and handed on all the same.
    top.reset();
    // A hand-written settings file with a mode outside the toggles' range.
    ASSERT_TRUE (temp.appFolders().fileOf ("settings.orvs").replaceWithText (R"(<Config width="1300" height="400" fullScreenColorMode="9"/>)"));
    top = std::make_unique<TopComponent> (temp.appFolders());
    EXPECT_EQ (toggledMode(), -1);
    EXPECT_EQ (top->getFullScreenColorMode(), 9);
    top.reset();
    // After this instance is gone the file still holds 9, not a value clamped into range.
    EXPECT_EQ (Settings::read (temp.appFolders().fileOf ("settings.orvs"))->fullScreenColorMode, 9);
}

TEST_F (PreferencesTest, BootChoicesAreRefilledAfterAddRemoveAndLoad)
{
    auto& primary = layout().primaryBootChoice;
    auto& secondary = layout().secondaryBootChoice;
    // With no modules, both lists hold only the placeholder.
    EXPECT_EQ (itemsOf (primary), juce::StringArray { "No Component selected" }) << "no modules";
    EXPECT_EQ (itemsOf (secondary), juce::StringArray { "No Component selected" });
    EXPECT_EQ (primary.getText(), "No Component selected");

    // Inputs in board order, then outputs.
    board().addSender ("Sender 1");
    board().addGenerator ("Generator 1");
    board().addDawLinkReader ("ORV Reader 1");
    // Generator 1 and ORV Reader 1 are inputs and are listed before Sender 1, though the sender
    // was added first.
    const juce::StringArray all { "No Component selected", "Generator 1", "ORV Reader 1", "Sender 1" };
    EXPECT_EQ (itemsOf (primary), all);
    EXPECT_EQ (itemsOf (secondary), all);
    // Item IDs are one more than the index: index 0 has ID 1 and index 3 has ID 4.
    EXPECT_EQ (primary.getItemId (0), 1);
    EXPECT_EQ (primary.getItemId (3), 4);

    // The operator's picks live in the controls...
    primary.setSelectedItemIndex (3);
    layout().primaryBootToggle.setToggleState (true, juce::sendNotification);
    top->setSize (1600, 900);
    EXPECT_EQ (primary.getText(), "Sender 1") << "a resize lays out the board but keeps the choice";
    // The serialised workspace stores the toggle as "1" and the choice by module name.
    EXPECT_TRUE (top->serialiseWorkspace().contains ("fullScreenBootPrimary=\"1\" bootComponentPrimary=\"Sender 1\""));

    // ...and stay through added and removed modules while they name one.
    board().addGenerator ("Generator 2");
    EXPECT_EQ (primary.getText(), "Sender 1");
    EXPECT_TRUE (layout().primaryBootToggle.getToggleState());

    // Removing Generator 1 refills the lists without it and keeps the pick, which still names a
    // module.
    board().deleteInputCard (board().inputCards[0]);
    EXPECT_EQ (itemsOf (primary), (juce::StringArray { "No Component selected", "ORV Reader 1", "Generator 2", "Sender 1" }));
    EXPECT_EQ (primary.getText(), "Sender 1");

    // A load takes the document's boot settings into the toggles and choices.
    const auto file = writeDocument ("boot.orvmv",
                                     "  <leftBlock Name=\"Generator 7\" Mode=\"1\" Start=\"0\" StartMs=\"0\" fm=\"0\"/>\n"
                                     "  <sender Name=\"Sender 3\" outputMode=\"2\" fps=\"1\"/>\n"
                                     "  <general sidebar=\"1\" log=\"1\" fullScreenBootPrimary=\"0\" bootComponentPrimary=\"Sender 3\""
                                     " fullScreenBootSecondary=\"1\" bootComponentSecondary=\"Generator 7\"/>");
    ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
    // The load replaces the board, so the lists hold only the document's modules.
    EXPECT_EQ (itemsOf (primary), (juce::StringArray { "No Component selected", "Generator 7", "Sender 3" }));
    EXPECT_EQ (primary.getText(), "Sender 3");
    // fullScreenBootPrimary="0" in the document turns the toggle off.
    EXPECT_FALSE (layout().primaryBootToggle.getToggleState());
    EXPECT_EQ (secondary.getText(), "Generator 7");
    EXPECT_TRUE (layout().secondaryBootToggle.getToggleState());
    EXPECT_FALSE (top->workspaceChanged) << "the refilled controls are what the document says";

    // A pick since the load stays when a module is added.
    secondary.setSelectedItemIndex (2);
    top->checkForChanges();
    EXPECT_TRUE (top->workspaceChanged) << "a boot pick is a change to save";
    board().addSender ("Sender 4");
    // Adding Sender 4 refills the list yet keeps Sender 3 as the pick.
    EXPECT_EQ (secondary.getText(), "Sender 3");
}

TEST_F (PreferencesTest, EscapeHidesTheWindowAndTheCommandBringsBackTheSameTabCentred)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    // A real window hosts top without owning it, so top can be measured on screen and the other
    // windows compared with its centre.
    juce::DocumentWindow main ("Mirevo", juce::Colours::black, juce::DocumentWindow::allButtons);
    main.setContentNonOwned (top.get(), true);
    main.setTopLeftPosition (60, 40);
    main.setVisible (true);
    const auto centre = top->getScreenBounds().getCentre();

    auto& window = top->getPreferencesWindow();
    // The External tab is chosen before the window is first shown, so a later reopening can be
    // checked for keeping it.
    click (preferences().tabButtons[Preferences::externalTab]);
    top->togglePreferencesWindow();
    ASSERT_TRUE (window.isVisible());
    // The window is centred on the workspace to within two pixels.
    EXPECT_LE (window.getScreenBounds().getCentre().getDistanceFrom (centre), 2);
    EXPECT_EQ (preferences().getAudioSetup().getSelector(), nullptr) << "the audio page builds its selector only when shown";

    ASSERT_NE (window.getPeer(), nullptr);
    // Escape is sent through the window's peer, the way a key from the user arrives.
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (window.isVisible());

    top->togglePreferencesWindow();
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (preferences().getSelectedTab(), Preferences::externalTab);
    EXPECT_TRUE (preferences().getTriggerSettings().isShowing());
    click (preferences().tabButtons[Preferences::audioTab]);
    EXPECT_NE (preferences().getAudioSetup().getSelector(), nullptr);
    // Hiding the window drops the audio selector again.
    window.setVisible (false);
    EXPECT_EQ (preferences().getAudioSetup().getSelector(), nullptr);

    // The Logs window opens over the workspace's middle, not at the screen's corner.
    top->toggleLogWindow();
    ASSERT_TRUE (top->getLogWindow().isVisible());
    EXPECT_LE (top->getLogWindow().getScreenBounds().getCentre().getDistanceFrom (centre), 2);
    top->toggleLogWindow();
    // Detaches top before main is destroyed, since main does not own it.
    main.clearContentComponent();
}

// Every kind of module the boot choices list can open full screen at start,
// the DAW-link reader included.
TEST_F (PreferencesTest, BootFullScreenOpensTheChosenModuleOfEveryKind)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    // Two Mode values, each loading a single input named Stage that is set to open full screen at
    // start.
    for (const char* kind : { "2", "1" })
    {
        SCOPED_TRACE (kind);
        const auto file = writeDocument (juce::String ("boot") + kind + ".orvmv",
                                         juce::String ("  <leftBlock Name=\"Stage\" Mode=\"") + kind + "\" fm=\"0\"/>\n" + "  <general sidebar=\"1\" log=\"1\" fullScreenBootPrimary=\"1\" bootComponentPrimary=\"Stage\"/>");
        ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
        ASSERT_EQ (board().inputCards.size(), 1);
        auto* window = board().inputCards[0]->getFullScreenWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (layout().primaryBootChoice.getText(), "Stage");
        // Hides the window before the next load.
        window->setVisible (false);
    }
}
