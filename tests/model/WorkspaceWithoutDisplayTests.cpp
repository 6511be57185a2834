/*
 * Loads a saved document into a Workspace with no window, plays its generator, checks the Art-Net
 * labels it sends, then saves the document and reads the XML back. The document is written as text
 * into a temporary folder. Loading happens inside a private network namespace, and the ArtNetTap
 * is made there too, so the output's socket and the tap share that namespace's network. Labels are
 * read from the tap as 25 fps frame counts. After saving, the sender, routing, osc and general
 * elements are checked for the values that were loaded.
 */
#include <gtest/gtest.h>

#include "core/Timecode.h"
#include "model/Workspace.h"
#include "model/WorkspaceDocument.h"
#include "support/ArtNetTap.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"
#include "support/TempFolder.h"

// The start a rack machine makes: a document read into a workspace with no
// window (CTest runs this with DISPLAY unset), its generator played, its
// Art-Net output on the wire of a private network, and the document saved
// back whole.
TEST (WorkspaceWithoutDisplay, ADocumentRunsItsGeneratorToArtNetAndIsSavedBack)
{
    NetworkNamespace ns;
    // Where a private namespace cannot be made, the test is skipped with the reason given, not
    // failed.
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder temp;
    const auto document = temp.child ("rack.orvmv");
    ASSERT_TRUE (document.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <leftBlock Name="Show clock" Mode="1" Start="36000000" StartMs="36000000" fm="0"/>
  <sender Name="Stage" outputMode="2" fps="1" offset="0" clockmode="0" midi="no midi" audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input="Show clock" output="Stage" r="150" g="150" b="150" priority="0"/>
  <osc ip="127.0.0.1" port="9123" enabled="0"/>
  <general sidebar="0" log="1" fullScreenBootPrimary="0" bootComponentPrimary="No Component selected"
           fullScreenBootSecondary="0" bootComponentSecondary="No Component selected"/>
</Config>
)"));

    // Declared outside the scope so they outlive it: what is made inside keeps the namespace's
    // network after the scope is left.
    Workspace workspace;
    WorkspaceDocument::Loaded loaded;
    std::unique_ptr<ArtNetTap> tap;
    {
        // The output's socket is made with it, in the private network.
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        loaded = WorkspaceDocument::load (document, workspace);
        tap = std::make_unique<ArtNetTap> (ns);
    }
    ASSERT_TRUE (loaded.isWorkspace) << loaded.reason;
    ASSERT_TRUE (tap->isBound());
    auto* generator = dynamic_cast<GeneratorInput*> (workspace.findInput ("Show clock"));
    ASSERT_NE (generator, nullptr);

    ASSERT_TRUE (generator->play());
    // 25 packets at 25 fps is about a second of output; the ten-second limit leaves room for a
    // slow start.
    ASSERT_TRUE (runUntil ([&]
                           { return tap->count() >= 25; },
                           10'000));

    // From the start time on, every label once, at the output's 25 fps.
    const auto first = tap->nextLabel (0);
    ASSERT_TRUE (first.has_value());
    // Start is 36,000,000 ms, which is 10 h, so the first label must lie in the first second from
    // 10:00:00:00, counts 900,000 to 900,024.
    auto previous = frameCountOf (*first, 25);
    EXPECT_GE (previous, frameCountOf ({ 10, 0, 0, 0 }, 25));
    EXPECT_LT (previous, frameCountOf ({ 10, 0, 1, 0 }, 25));
    for (int i = 0; i < 20; ++i)
    {
        const auto label = tap->nextLabel (1000);
        ASSERT_TRUE (label.has_value());
        // Each label must be the previous count plus one, so a skipped or repeated frame fails
        // here.
        EXPECT_EQ (frameCountOf (*label, 25), previous + 1) << formatTimecode (*label).c_str();
        previous = frameCountOf (*label, 25);
    }

    generator->stop();
    // With its only routed input stopped, the output's engine no longer runs.
    EXPECT_FALSE (workspace.getOutput (0).getEngine().isRunning());

    // The osc and general settings returned by load are passed back unchanged, so the assertions
    // below can check they survive the round trip.
    ASSERT_TRUE (WorkspaceDocument::save (document, workspace, loaded.osc, loaded.general).wasOk());
    const auto saved = juce::parseXML (document);
    ASSERT_NE (saved, nullptr);
    const auto* sender = saved->getChildByName ("sender");
    ASSERT_NE (sender, nullptr);
    EXPECT_EQ (sender->getStringAttribute ("outputMode"), "2");
    EXPECT_EQ (sender->getStringAttribute ("fps"), "1");
    ASSERT_NE (saved->getChildByName ("routing"), nullptr);
    EXPECT_EQ (saved->getChildByName ("routing")->getStringAttribute ("input"), "Show clock");
    EXPECT_EQ (saved->getChildByName ("osc")->getStringAttribute ("port"), "9123") << "what the shell keeps is kept too";
    EXPECT_EQ (saved->getChildByName ("general")->getStringAttribute ("sidebar"), "0");
}
