/*
 * Checks the headless service on plain objects: which document its start runs, how a reload treats
 * the document on disk, and what it writes to its journal. ServiceRig builds a fresh temporary app
 * folder for each case and collects every journal line the service reports. It can also write
 * documents and a settings file that names the last document. Each test starts the service before
 * looking at its workspace, and the reload test needs a running show before it rewrites the file
 * underneath it.
 */
#include <gtest/gtest.h>

#include "app/HeadlessService.h"
#include "app/Settings.h"
#include "support/TempFolder.h"

// The headless workspace on plain objects: which document it runs, what a
// reload does to it, and what it says; no window, no process.
namespace
{
// Builds a minimal workspace document with one input under the given name, one sender called Stage
// and one routing between them, so a run shows exactly one routing and an input findable by that
// name.
juce::String documentWith (const juce::String& generatorName)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <leftBlock Name=")" +
           generatorName + R"(" Mode="1" Start="36000000" StartMs="36000000" fm="0"/>
  <sender Name="Stage" outputMode="3" fps="1" offset="0" clockmode="0" midi="no midi" audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input=")" +
           generatorName + R"(" output="Stage" r="150" g="150" b="150" priority="0"/>
</Config>
)";
}

// Members are built in declaration order, so folders comes from an existing temp and the service
// is made last. Destroyed in reverse, the service goes before the journal its callback appends to.
struct ServiceRig
{
    TempFolder temp;
    AppFolders folders = temp.appFolders();
    juce::StringArray journal;
    std::unique_ptr<HeadlessService> service;

    ServiceRig()
    {
        // The folders exist before the service is given them.
        folders.createMissing();
        service = std::make_unique<HeadlessService> (folders, [this] (const juce::String& line)
                                                     { journal.add (line); });
    }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = temp.child (name);
        file.replaceWithText (text);
        return file;
    }

    // Writes a settings file whose lastFile is the given document; the "last" cases expect the
    // service to fall back to it.
    void rememberLast (const juce::File& file) const
    {
        Settings settings;
        settings.lastFile = file.getFullPathName();
        settings.write (folders.fileOf ("settings.orvs"));
    }

    juce::String said() const { return journal.joinIntoString ("\n"); }
};
} // namespace

TEST (HeadlessService, RunsTheNamedDocumentOrElseTheLastOne)
{
    // One row per start scenario. runsGenerator is the input name expected in the workspace, and
    // says is a text the journal must contain; an empty says matches any journal.
    struct Case
    {
        const char* name;
        bool named;       // a document is named
        bool namedIsGood; // and it is a workspace
        bool lastExists;  // settings name a last document that is one
        bool runs;
        const char* runsGenerator;
        const char* says;
    };
    const Case cases[] = {
        { "named", true, true, true, true, "Named", "Loaded" },
        { "last", false, false, true, true, "Last", "Loaded" },
        { "named is no document: the last", true, false, true, true, "Last", "is not a Mirevo workspace document" },
        { "named is no document, no last", true, false, false, false, "", "is not a Mirevo workspace document" },
        { "nothing at all", false, false, false, false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServiceRig rig;
        // The named file always exists. When it should not be a workspace it holds "<html/>",
        // well-formed XML whose root is not Config.
        const auto named = rig.write ("named.orvmv", c.namedIsGood ? documentWith ("Named") : "<html/>");
        if (c.lastExists)
            rig.rememberLast (rig.write ("last.orvmv", documentWith ("Last")));

        // An empty juce::File stands for a start with no document named.
        const auto started = rig.service->start (c.named ? named : juce::File());
        EXPECT_EQ (started.wasOk(), c.runs) << started.getErrorMessage();
        EXPECT_TRUE (rig.said().contains (c.says)) << rig.said();
        if (c.runs)
        {
            EXPECT_NE (rig.service->getWorkspace().findInput (c.runsGenerator), nullptr);
            EXPECT_EQ (rig.service->getWorkspace().getRoutings().size(), 1);
        }
        else
        {
            // A failed start leaves no workspace behind and must give a reason.
            EXPECT_TRUE (rig.service->getWorkspace().isEmpty());
            EXPECT_TRUE (started.getErrorMessage().isNotEmpty());
        }
    }
}

TEST (HeadlessService, AReloadTakesTheFileAsItIsNowOrLeavesTheShowRunning)
{
    ServiceRig rig;
    const auto document = rig.write ("show.orvmv", documentWith ("Before"));
    ASSERT_TRUE (rig.service->start (document).wasOk());
    // The pointer is kept so later checks can prove that failed reloads keep this very object
    // rather than an equal copy.
    auto* before = dynamic_cast<GeneratorInput*> (rig.service->getWorkspace().findInput ("Before"));
    ASSERT_NE (before, nullptr);
    ASSERT_TRUE (before->play());

    // Three broken forms: an empty file, truncated XML, and well-formed XML that is not a
    // workspace.
    for (const auto* broken : { "", "<Config><leftBlock", "<html/>" })
    {
        SCOPED_TRACE (broken);
        document.replaceWithText (broken);
        rig.service->reload();
        EXPECT_EQ (rig.service->getWorkspace().findInput ("Before"), before) << "the running workspace was touched";
        EXPECT_TRUE (before->isPlaying());
        // Only the newest journal line is checked, so each refusal has to add its own line.
        EXPECT_TRUE (rig.journal[rig.journal.size() - 1].startsWith ("Reload refused")) << rig.said();
    }

    document.replaceWithText (documentWith ("After"));
    // The text is read back before the reload, so any write by the reload would show as a
    // difference.
    const auto onDisk = document.loadFileAsString();
    rig.service->reload();
    EXPECT_EQ (rig.service->getWorkspace().findInput ("Before"), nullptr);
    EXPECT_NE (rig.service->getWorkspace().findInput ("After"), nullptr);
    EXPECT_EQ (document.loadFileAsString(), onDisk) << "a reload never writes the document";
}
