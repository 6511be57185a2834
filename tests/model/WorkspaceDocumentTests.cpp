/*
 * Checks WorkspaceDocument's conversion between the workspace model and its XML document with no
 * window. It covers routing and HTTP elements alone, a document of every module kind read into a
 * Workspace and written back attribute for attribute, loading and saving through files, and the
 * web page element's validation. readWorkspace returns a report of what was left out. load says
 * whether the file was a workspace and returns the OSC and general settings, which save then takes
 * back in alongside the Workspace. Written elements are compared to source text, so attribute
 * order and formatting are part of what is checked.
 */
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
    // No time is read in this test, so a default TestClock is enough.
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
    // setTarget takes the address, the identifier and the interval id together.
    workspace.getHttpSettings().setTarget ({ "http://127.0.0.1:8181/cues", "cue1", 3 });
    workspace.getHttpSettings().enabled = true;

    juce::XmlElement root ("Config");
    WorkspaceDocument::writeRoutings (root, workspace.getRoutings());
    WorkspaceDocument::writeHttp (root, workspace.getHttpSettings());
    const auto text = WorkspaceDocument::toText (root);
    EXPECT_TRUE (text.contains ("<routing input=\"Opening\" output=\"FOH\" r=\"10\" g=\"250\" b=\"200\" priority=\"4\"/>"))
        << "blue under g, green under b, as documents have always stored them\n"
        << text;

    // The element written above is read straight back, so this checks that the stored swap is
    // undone on reading: green 200 and blue 250 return to their own fields.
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

    // An element with no attributes shows the default readRouting uses for each missing attribute.
    const auto bare = WorkspaceDocument::readRouting (juce::XmlElement ("routing"));
    EXPECT_EQ (bare.priority, 2);
    EXPECT_EQ (bare.red, 150);
    EXPECT_EQ (bare.inputName, "-");

    // The routing points at opening and foh, locals destroyed at the end of the scope, so the
    // routings are cleared first.
    workspace.getRoutings().clear();
}

namespace
{
// Every kind of module, with values unlike the defaults and device choices
// that this machine does not have.
const char* const everyKind = R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <leftBlock Name="Opening" Mode="1" Start="3600000" StartMs="3600500" fm="1"/>
  <leftBlock Name="Deck" Mode="0" inputMode="2" preRoll="5" afterRoll="30" midi="Studio MIDI 4"
             audio="Desk In 7" ip="10.1.2.3"/>
  <leftBlock Name="DAW" Mode="2" input="Pro Tools 12" fm="2"/>
  <sender Name="FOH" outputMode="2" fps="3" offset="-5000" clockmode="2" midi="no midi"
          audio="Desk Out 3" ip="10.0.0.9" inf="1"/>
  <sender Name="Monitors" outputMode="1" fps="1" offset="40" clockmode="0" midi="MIDI Out 2"
          audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input="Deck" output="FOH" r="10" g="20" b="30" priority="0"/>
  <routing input="Opening" output="FOH" r="40" g="50" b="60" priority="1"/>
  <routing input="DAW" output="Monitors" r="70" g="80" b="90" priority="0"/>
  <osc ip="127.0.0.1" port="9123" enabled="1"/>
  <http address="http://127.0.0.1:8181/cues" identifier="cue1" enabled="1" intervalId="3"/>
  <general sidebar="0" log="1" fullScreenBootPrimary="1" bootComponentPrimary="FOH" fullScreenBootSecondary="0"
           bootComponentSecondary="No Component selected"/>
</Config>
)";
} // namespace

// With no window the model alone reads a document and writes it back: every
// module and setting survives, device choices the machine lacks included
// (a rack machine keeps the show's choices for the day its devices return).
TEST (WorkspaceDocument, EveryModuleRoundTripsThroughTheModelAlone)
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    const auto xml = juce::parseXML (everyKind);
    ASSERT_NE (xml, nullptr);

    Workspace workspace { clock };
    // Nothing is left out, even though the document names MIDI, audio and input devices this
    // machine lacks.
    const auto report = WorkspaceDocument::readWorkspace (*xml, workspace);
    EXPECT_EQ (report.modulesLeftOut, 0);
    EXPECT_EQ (report.routingsLeftOut, 0);
    ASSERT_EQ (workspace.getNumInputs(), 3);
    ASSERT_EQ (workspace.getNumOutputs(), 2);
    EXPECT_EQ (workspace.getRoutings().size(), 3);

    auto* deck = dynamic_cast<ReceiverInput*> (workspace.findInput ("Deck"));
    ASSERT_NE (deck, nullptr);
    // Deck's inputMode 2 is expected to read back as networkMode, and its preRoll and MIDI name as
    // given.
    EXPECT_EQ (deck->getEngine().getInputMode(), ReceiverEngine::networkMode);
    EXPECT_EQ (deck->getEngine().getPreRoll(), 5);
    EXPECT_EQ (deck->getMidiInputText(), "Studio MIDI 4");
    // getOutput(0) is FOH, the first sender in the document. Its outputMode 2 reads as artNet and
    // inf 1 as keep running.
    const auto& foh = workspace.getOutput (0).getEngine();
    EXPECT_EQ (foh.getOutputMode(), SenderEngine::artNet);
    EXPECT_EQ (foh.getFrameRateIndex(), 3);
    EXPECT_EQ (foh.getOffsetMs(), -5000);
    EXPECT_TRUE (foh.getKeepRunning());
    // Deck, at priority 0, heads FOH's stack above Opening at priority 1.
    EXPECT_EQ (workspace.getRoutings().stackOf (foh)[0]->inputName, "Deck");

    juce::XmlElement root ("Config");
    WorkspaceDocument::writeModules (root, workspace);
    WorkspaceDocument::writeRoutings (root, workspace.getRoutings());
    WorkspaceDocument::writeHttp (root, workspace.getHttpSettings());
    // Each element kind is compared as single-line text without the XML header, so every
    // attribute, and its order, must match the source. osc and general are checked by the file
    // test below.
    for (auto* tag : { "leftBlock", "sender", "routing", "http" })
    {
        juce::StringArray expected, written;
        for (auto* e : xml->getChildWithTagNameIterator (tag))
            expected.add (e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        for (auto* e : root.getChildWithTagNameIterator (tag))
            written.add (e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        EXPECT_EQ (written, expected) << tag;
    }
    // clear releases the modules and routings while the workspace still exists.
    workspace.clear();
}

TEST (WorkspaceDocument, ADocumentIsLoadedAndSavedWholeWithoutAWindow)
{
    // createTempFile supplies an unused name, which is then made into a directory for the test's
    // files.
    const auto folder = juce::File::createTempFile ("workspace");
    ASSERT_TRUE (folder.createDirectory());
    const auto source = folder.getChildFile ("show.orvmv");
    ASSERT_TRUE (source.replaceWithText (everyKind));

    Workspace workspace;
    const auto loaded = WorkspaceDocument::load (source, workspace);
    ASSERT_TRUE (loaded.isWorkspace) << loaded.reason;
    EXPECT_EQ (loaded.osc.port, 9123);
    EXPECT_FALSE (loaded.general.sidebar);
    EXPECT_EQ (loaded.general.bootComponentPrimary, "FOH");

    const auto saved = folder.getChildFile ("saved.orvmv");
    // save takes the OSC and general settings from the load result, because those come back
    // separately from the Workspace.
    ASSERT_TRUE (WorkspaceDocument::save (saved, workspace, loaded.osc, loaded.general).wasOk());
    // save must leave no .tmp sibling behind once it succeeds.
    EXPECT_FALSE (folder.getChildFile ("saved.orvmv.tmp").exists());

    Workspace again;
    const auto reloaded = WorkspaceDocument::load (saved, again);
    ASSERT_TRUE (reloaded.isWorkspace);
    // textOf of the reloaded workspace must equal the saved file byte for byte, so a second load
    // and save changes nothing.
    EXPECT_EQ (WorkspaceDocument::textOf (again, reloaded.osc, reloaded.general), saved.loadFileAsString());

    // Not a workspace: nothing in the model changes.
    const auto other = folder.getChildFile ("other.xml");
    ASSERT_TRUE (other.replaceWithText ("<Preferences/>"));
    // A root other than Config is rejected, and again keeps the two outputs it already had.
    EXPECT_FALSE (WorkspaceDocument::load (other, again).isWorkspace);
    EXPECT_EQ (again.getNumOutputs(), 2);

    workspace.clear();
    again.clear();
    folder.deleteRecursively();
}

// The web page's element: what a document says is served, a port no socket
// can have falls back to the default, and a document without it has the page off.
TEST (WorkspaceDocument, TheWebPageElementIsReadCheckedAndWrittenBack)
{
    struct Case
    {
        const char* name;
        const char* element;
        WebSettings expected;
    };
    // The ip attribute is trimmed. Port 0, port 70000 and a non-number each fall back to
    // defaultPort while enabled is still read. A missing element gives default WebSettings.
    const Case cases[] = {
        { "served everywhere", R"(<web ip="" port="9080" enabled="1"/>)", { true, "", 9080 } },
        { "one address and port", R"(<web ip=" 10.0.0.5 " port="8088" enabled="1"/>)", { true, "10.0.0.5", 8088 } },
        { "port zero", R"(<web ip="" port="0" enabled="1"/>)", { true, "", WebSettings::defaultPort } },
        { "port beyond sockets", R"(<web ip="" port="70000" enabled="1"/>)", { true, "", WebSettings::defaultPort } },
        { "port not a number", R"(<web ip="" port="http" enabled="0"/>)", { false, "", WebSettings::defaultPort } },
        { "no element", "", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Workspace workspace;
        // What a document before this one switched on does not outlive it.
        workspace.getWebSettings() = { true, "192.168.1.2", 1234 };
        // Each case's element is wrapped in a Config root, the only element besides it.
        const auto root = juce::parseXML (juce::String ("<Config>") + c.element + "</Config>");
        ASSERT_NE (root, nullptr);
        WorkspaceDocument::readWorkspace (*root, workspace);
        EXPECT_EQ (workspace.getWebSettings(), c.expected);

        // The workspace is written with default OSC and general settings and read into a fresh
        // one. Getting the same WebSettings back shows the checked values are also what gets
        // written.
        const auto written = juce::parseXML (WorkspaceDocument::textOf (workspace, {}, {}));
        ASSERT_NE (written, nullptr);
        Workspace again;
        WorkspaceDocument::readWorkspace (*written, again);
        EXPECT_EQ (again.getWebSettings(), c.expected);
    }
}
