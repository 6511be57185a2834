/*
 * Opens the document chooser over a temporary folder holding two documents, then finds the file
 * browser in the modal dialog's component tree. It waits for that browser's list to show both
 * files and for its text box to take keyboard focus. Dismissing the dialog must still invoke the
 * chooser's callback.
 */
#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/TempFolder.h"
#include "app/DocumentUi.h"

namespace
{
juce::FileBrowserComponent* browserIn (juce::Component& c)
{
    // The search is depth-first and includes c itself, returning the first browser found.
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        return browser;
    for (auto* child : c.getChildren())
        if (auto* found = browserIn (*child))
            return found;
    return nullptr;
}

int listedFiles (juce::FileBrowserComponent& browser)
{
    if (auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent()))
        if (auto* model = list->getModel())
            return model->getNumRows();
    // A result of -1 means the display component is not a ListBox or has no model, which shows up
    // distinctly in the failure message.
    return -1;
}
} // namespace

// The save dialog shows the documents already there (so the operator sees
// what a name would replace) and takes the typed name at once.
TEST (DocumentUi, TheSaveChooserListsTheDocumentsAndFocusesTheNameBox)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (the test command runs the suite under Xvfb)";

    TempFolder temp;
    ASSERT_TRUE (temp.child ("Gala 24.orvmv").replaceWithText ("<Config/>"));
    ASSERT_TRUE (temp.child ("Matinee.orvmv").replaceWithText ("<Config/>"));

    auto ui = DocumentUi::standard (temp.get(), nullptr);
    bool answered = false;
    ui.choosePath (true, [&answered] (const juce::File&)
                   { answered = true; });

    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);
    auto* browser = browserIn (*dialog);
    ASSERT_NE (browser, nullptr);

    // Listing runs asynchronously, so the message loop is pumped for up to 5 s until both
    // documents appear.
    EXPECT_TRUE (runUntil ([browser]
                           { return listedFiles (*browser) == 2; },
                           5000))
        << "listed: " << listedFiles (*browser);

    juce::TextEditor* nameBox = nullptr;
    // Only direct children of the browser are searched, and the last TextEditor found is kept.
    for (auto* child : browser->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            nameBox = editor;
    ASSERT_NE (nameBox, nullptr);
    EXPECT_TRUE (runUntil ([nameBox]
                           { return nameBox->hasKeyboardFocus (false); },
                           5000))
        << "focused: " << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"));

    // A dismissal with no file chosen must still reach the callback, which the wait below checks.
    dialog->exitModalState (0);
    EXPECT_TRUE (runUntil ([&answered]
                           { return answered; },
                           5000));
}
