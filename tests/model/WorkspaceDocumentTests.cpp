#include <gtest/gtest.h>

#include "core/TimeSource.h"
#include "engines/NamedModule.h"
#include "engines/SenderEngine.h"
#include "model/GeneratorInput.h"
#include "model/Workspace.h"
#include "model/WorkspaceDocument.h"

// The document's form of what the workspace model holds, on plain objects.
TEST (WorkspaceDocument, RoutingsAndHttpSettingsRoundTripThroughTheirElements)
{
    TimeSource::TestClock clock;
    Workspace workspace;
    GeneratorInput opening { clock, &workspace.getRoutings(), "Opening", 0, 0 };
    SenderEngine foh { clock, "FOH", nullptr, &workspace, nullptr };

    Routing r;
    r.input = &opening;
    r.output = &foh;
    r.inputName = "Opening";
    r.outputName = "FOH";
    r.red = 10;
    r.green = 200;
    r.blue = 250;
    r.priority = 4;
    workspace.getRoutings().add (r);
    workspace.getHttpSettings().setTarget ({ "http://127.0.0.1:8181/cues", "cue1", 3 });
    workspace.getHttpSettings().enabled = true;

    juce::XmlElement root ("Config");
    WorkspaceDocument::writeRoutings (root, workspace.getRoutings());
    WorkspaceDocument::writeHttp (root, workspace.getHttpSettings());
    const auto text = WorkspaceDocument::toText (root);
    EXPECT_TRUE (text.contains ("<routing input=\"Opening\" output=\"FOH\" r=\"10\" g=\"250\" b=\"200\" priority=\"4\"/>"))
        << "blue under g, green under b, as documents have always stored them\n"
        << text;

    const auto read = WorkspaceDocument::readRouting (*root.getChildByName ("routing"));
    EXPECT_EQ (read.inputName, "Opening");
    EXPECT_EQ (read.outputName, "FOH");
    EXPECT_EQ (read.getColour().green, 200);
    EXPECT_EQ (read.getColour().blue, 250);
    EXPECT_EQ (read.priority, 4);
    EXPECT_EQ (read.input, nullptr) << "the caller finds the modules by name";

    HttpTriggerSettings loaded;
    WorkspaceDocument::applyHttp (*root.getChildByName ("http"), loaded);
    EXPECT_TRUE (loaded.enabled.load());
    EXPECT_EQ (loaded.getAddress(), "http://127.0.0.1:8181/cues");
    EXPECT_EQ (loaded.getIdentifier(), "cue1");
    EXPECT_EQ (loaded.getIntervalId(), 3);

    const auto bare = WorkspaceDocument::readRouting (juce::XmlElement ("routing"));
    EXPECT_EQ (bare.priority, 2);
    EXPECT_EQ (bare.red, 150);
    EXPECT_EQ (bare.inputName, "-");

    workspace.getRoutings().clear();
}
