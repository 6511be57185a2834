/*
 * Checks that unsaved workspace changes are kept in a recovery file that names the document's
 * path, and that the next start offers them once. Accepting puts them back into the workspace as
 * unsaved changes; declining sets them aside in a declined file. The fixture builds the state each
 * test starts from: a saved show with one generator, then a second generator that only the
 * recovery keeps. The offer callback stands in for the prompt: it records the path it was asked
 * about and answers at once.
 */
#include <gtest/gtest.h>

#include "app/TopComponent.h"
#include "app/WorkspaceRecovery.h"
#include "support/TempFolder.h"

namespace
{
struct WorkspaceRecoveryTest : ::testing::Test
{
    TempFolder temp;
    AppFolders folders = temp.appFolders();
    WorkspaceRecovery recovery { folders };
    juce::File show;

    void SetUp() override
    {
        folders.createMissing();
        show = folders.fileOf ("show.orvmv");

        // A saved show, then a change that is not saved, kept as a signal would keep it.
        TopComponent top (folders);
        top.loadFile (juce::File (top.getLastFile()));
        top.getBoard().addGenerator ("Saved", 1000, 1000, 0);
        ASSERT_TRUE (show.replaceWithText (top.serialiseWorkspace()));
        ASSERT_EQ (top.loadFile (show), TopComponent::LoadResult::loaded);
        // `keep` returns false and writes no file while the workspace matches its document.
        EXPECT_FALSE (recovery.keep (top)) << "nothing to keep without changes";
        EXPECT_FALSE (recovery.file().exists());

        top.getBoard().addGenerator ("Unsaved", 1000, 1000, 0);
        ASSERT_TRUE (recovery.keep (top));
    }

    static juce::StringArray inputNames (TopComponent& top)
    {
        juce::StringArray names;
        for (auto* card : top.getBoard().inputCards)
            names.add (card->getInputName());
        return names;
    }
};
} // namespace

TEST_F (WorkspaceRecoveryTest, KeepsTheChangesBesideTheDocumentsPath)
{
    const auto kept = juce::parseXML (recovery.file());
    ASSERT_NE (kept, nullptr);
    // The recovery file records the document's full path, which is the path the offer later names.
    EXPECT_EQ (kept->getStringAttribute (WorkspaceRecovery::documentAttribute), show.getFullPathName());
    EXPECT_TRUE (recovery.file().loadFileAsString().contains ("Unsaved"));
    EXPECT_FALSE (show.loadFileAsString().contains ("Unsaved")) << "the operator's document was written";
}

TEST_F (WorkspaceRecoveryTest, TheNextStartAsksThenReopensOrSetsAside)
{
    // Reopening runs first because it keeps the changes again at its end, so the declining round
    // still finds a recovery file.
    for (const bool reopen : { true, false })
    {
        SCOPED_TRACE (reopen ? "reopen" : "decline");
        ASSERT_TRUE (recovery.file().exists());
        const auto showBefore = show.loadFileAsString();
        TopComponent top (folders);
        ASSERT_EQ (top.loadFile (show), TopComponent::LoadResult::loaded);

        juce::StringArray asked;
        recovery.offer (top, [&] (const juce::String& documentPath, std::function<void (bool)> answer)
                        {
                            asked.add (documentPath);
                            answer (reopen); });

        EXPECT_EQ (asked, juce::StringArray (show.getFullPathName()));
        // The recovery file is gone whichever answer is given.
        EXPECT_FALSE (recovery.file().exists());
        EXPECT_EQ (show.loadFileAsString(), showBefore) << "the document itself never changes without a save";
        EXPECT_EQ (top.getLastFile(), show.getFullPathName());
        if (reopen)
        {
            EXPECT_EQ (inputNames (top), juce::StringArray ("Saved", "Unsaved"));
            // The reopened changes are not in the document, so the workspace counts as changed and
            // needs a save.
            EXPECT_TRUE (top.workspaceChanged);
            EXPECT_EQ (top.getTitle(), "Mirevo - show.orvmv");

            // Asked once only: what was reopened is not offered again.
            top.checkForChanges();
            int askedAgain = 0;
            recovery.offer (top, [&] (const juce::String&, std::function<void (bool)>)
                            { ++askedAgain; });
            EXPECT_EQ (askedAgain, 0);

            // Kept again for the declining round.
            ASSERT_TRUE (recovery.keep (top));
        }
        else
        {
            EXPECT_EQ (inputNames (top), juce::StringArray ("Saved"));
            EXPECT_FALSE (top.workspaceChanged);
            // Declining drops the changes from the workspace but keeps them in the declined file.
            EXPECT_TRUE (recovery.declinedFile().loadFileAsString().contains ("Unsaved")) << "declined changes are set aside, not lost";
        }
    }
}
