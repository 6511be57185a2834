/*
 * Turns a workspace and its surrounding settings into a "Config" XML document and back. Writers
 * add one child element per module, routing or settings group, and the matching readers rebuild
 * each value, falling back to struct defaults for missing attributes. Reading goes element by
 * element in document order, so a routing can only connect modules that were read before it. The
 * OSC and general settings are not kept by the workspace: `load` hands them back to the caller,
 * and `textOf` takes them as arguments. `save` renders the whole text and hands it to the atomic
 * writer; `digestOf` hashes that same text.
 */
#include "WorkspaceDocument.h"

#include <juce_cryptography/juce_cryptography.h>

#include "model/Workspace.h"
#include "platform/AtomicFileWriter.h"

namespace WorkspaceDocument
{
juce::String toText (const juce::XmlElement& root)
{
    return root.toString();
}

juce::String digestOf (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // The UTF-8 block ends with a null terminator that sizeInBytes counts, so one byte is dropped
    // to hash only the characters: "ab" hashes 2 bytes, not 3.
    return juce::SHA256 (utf8.getAddress(), utf8.sizeInBytes() - 1).toHexString();
}

bool readBool (const juce::XmlElement& element, const char* name, bool defaultValue)
{
    return element.getBoolAttribute (name, defaultValue);
}

int readInt (const juce::XmlElement& element, const char* name, int defaultValue)
{
    // Only a missing attribute yields the default; a present but non-numeric one such as "abc"
    // reads as 0, and "12abc" reads as 12.
    if (! element.hasAttribute (name))
        return defaultValue;

    return std::atoi (element.getStringAttribute (name).toRawUTF8());
}

void writeOsc (juce::XmlElement& root, const OscSettings& s)
{
    auto* e = root.createNewChildElement ("osc");
    e->setAttribute ("ip", s.ip);
    e->setAttribute ("port", s.port);
    e->setAttribute ("enabled", s.enabled ? 1 : 0);
}

void writeHttp (juce::XmlElement& root, const HttpDocumentSettings& s)
{
    auto* e = root.createNewChildElement ("http");
    e->setAttribute ("address", s.address);
    e->setAttribute ("identifier", s.identifier);
    e->setAttribute ("enabled", s.enabled ? 1 : 0);
    e->setAttribute ("intervalId", s.intervalId);
}

void writeWeb (juce::XmlElement& root, const WebSettings& s)
{
    auto* e = root.createNewChildElement ("web");
    e->setAttribute ("ip", s.ip);
    e->setAttribute ("port", s.port);
    e->setAttribute ("enabled", s.enabled ? 1 : 0);
}

void writeGeneral (juce::XmlElement& root, const GeneralDocumentSettings& s)
{
    auto* e = root.createNewChildElement ("general");
    e->setAttribute ("sidebar", s.sidebar ? 1 : 0);
    e->setAttribute ("log", s.log ? 1 : 0);
    e->setAttribute ("fullScreenBootPrimary", s.fullScreenBootPrimary ? 1 : 0);
    e->setAttribute ("bootComponentPrimary", s.bootComponentPrimary);
    e->setAttribute ("fullScreenBootSecondary", s.fullScreenBootSecondary ? 1 : 0);
    e->setAttribute ("bootComponentSecondary", s.bootComponentSecondary);
}

OscSettings readOsc (const juce::XmlElement& e)
{
    OscSettings s;
    s.ip = e.getStringAttribute ("ip", s.ip);
    s.port = readInt (e, "port", s.port);
    s.enabled = readBool (e, "enabled", s.enabled);
    return s;
}

WebSettings readWeb (const juce::XmlElement& e)
{
    WebSettings s;
    // Surrounding blanks are trimmed, so an attribute of only spaces becomes empty and means every
    // address.
    s.ip = e.getStringAttribute ("ip", s.ip).trim();
    const auto port = readInt (e, "port", s.port);
    // Anything outside the TCP port range falls back to the default, whether written out of range
    // or unparsable: "0" and "70000" both become 9080.
    s.port = port >= 1 && port <= 65535 ? port : WebSettings::defaultPort;
    s.enabled = readBool (e, "enabled", s.enabled);
    return s;
}

HttpDocumentSettings readHttp (const juce::XmlElement& e)
{
    HttpDocumentSettings s;
    s.address = e.getStringAttribute ("address", s.address);
    s.identifier = e.getStringAttribute ("identifier", s.identifier);
    s.enabled = readBool (e, "enabled", s.enabled);
    s.intervalId = readInt (e, "intervalId", s.intervalId);
    return s;
}

GeneralDocumentSettings readGeneral (const juce::XmlElement& e)
{
    GeneralDocumentSettings s;
    s.sidebar = readBool (e, "sidebar", s.sidebar);
    s.log = readBool (e, "log", s.log);
    s.fullScreenBootPrimary = readBool (e, "fullScreenBootPrimary", s.fullScreenBootPrimary);
    s.bootComponentPrimary = e.getStringAttribute ("bootComponentPrimary", s.bootComponentPrimary);
    s.fullScreenBootSecondary = readBool (e, "fullScreenBootSecondary", s.fullScreenBootSecondary);
    s.bootComponentSecondary = e.getStringAttribute ("bootComponentSecondary", s.bootComponentSecondary);
    return s;
}
juce::File documentFileFor (const juce::File& chosen)
{
    // The suffix test ignores case, so "Show.ORVMV" is kept as it is, while "Show" becomes
    // "Show.orvmv" in the same folder.
    if (chosen.getFileName().endsWithIgnoreCase (".orvmv"))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + ".orvmv");
}

void writeRoutings (juce::XmlElement& root, const RoutingTable& routings)
{
    for (int i = 0; i < routings.size(); ++i)
    {
        const auto* routing = routings[i];
        auto* e = root.createNewChildElement ("routing");
        e->setAttribute ("input", routing->inputName);
        e->setAttribute ("output", routing->outputName);
        // Blue is stored under "g" and green under "b"; the reader swaps them back.
        e->setAttribute ("r", routing->red);
        e->setAttribute ("g", routing->blue);
        e->setAttribute ("b", routing->green);
        e->setAttribute ("priority", routing->priority);
    }
}

Routing readRouting (const juce::XmlElement& e)
{
    Routing routing;
    routing.inputName = e.getStringAttribute ("input", "-");
    routing.outputName = e.getStringAttribute ("output", "-");
    // The same swap as the writer: "b" holds green and "g" holds blue, so a written routing reads
    // back with its colours unchanged. A missing channel reads as 150.
    routing.red = readInt (e, "r", 150);
    routing.green = readInt (e, "b", 150);
    routing.blue = readInt (e, "g", 150);
    routing.priority = readInt (e, "priority", 2);
    return routing;
}

void writeHttp (juce::XmlElement& root, const HttpTriggerSettings& http)
{
    // The target is taken once, so address, identifier and interval come from the same setting
    // even if it changes meanwhile; the document struct lets one writer produce the element for
    // both kinds of settings.
    const auto target = http.getTarget();
    HttpDocumentSettings saved;
    saved.address = target.address;
    saved.identifier = target.identifier;
    saved.enabled = http.enabled.load();
    saved.intervalId = target.intervalId;
    writeHttp (root, saved);
}

void applyHttp (const juce::XmlElement& e, HttpTriggerSettings& http)
{
    const auto loaded = readHttp (e);
    // The target is replaced as one value, after which the enabled flag is set.
    http.setTarget ({ loaded.address, loaded.identifier, loaded.intervalId });
    http.enabled = loaded.enabled;
}
//==============================================================================
void writeModules (juce::XmlElement& root, const Workspace& workspace)
{
    for (int i = 0; i < workspace.getNumInputs(); ++i)
    {
        const auto& input = workspace.getInput (i);
        auto* e = root.createNewChildElement ("leftBlock");
        e->setAttribute ("Name", input.getModuleName());
        // The kind is stored as its integer value; readInput accepts only the generator, receiver
        // and DAW-link values when reading it back.
        e->setAttribute ("Mode", (int) input.getKind());

        if (auto* generator = dynamic_cast<const GeneratorInput*> (&input))
        {
            // "Start" is the clock's start and "StartMs" the current time; readInput passes them
            // back to addGenerator as startMs and timeMs.
            e->setAttribute ("Start", generator->getClock().getStartMs());
            e->setAttribute ("StartMs", generator->currentTimeMs());
            e->setAttribute ("fm", generator->getDisplayMode());
        }
        else if (auto* receiver = dynamic_cast<const ReceiverInput*> (&input))
        {
            const auto& engine = receiver->getEngine();
            e->setAttribute ("inputMode", engine.getInputMode());
            e->setAttribute ("preRoll", engine.getPreRoll());
            e->setAttribute ("afterRoll", engine.getAfterRoll());
            e->setAttribute ("midi", receiver->getMidiInputText());
            e->setAttribute ("audio", receiver->getAudioChannelText());
            e->setAttribute ("ip", receiver->getInterfaceText());
        }
        else if (auto* reader = dynamic_cast<const DawLinkInput*> (&input))
        {
            e->setAttribute ("input", reader->getInputText());
            e->setAttribute ("fm", reader->getDisplayMode());
        }
    }

    for (int i = 0; i < workspace.getNumOutputs(); ++i)
    {
        const auto& output = workspace.getOutput (i);
        const auto& engine = output.getEngine();
        auto* e = root.createNewChildElement ("sender");
        e->setAttribute ("Name", engine.getModuleName());
        e->setAttribute ("outputMode", engine.getOutputMode());
        e->setAttribute ("fps", engine.getFrameRateIndex());
        e->setAttribute ("offset", engine.getOffsetMs());
        e->setAttribute ("clockmode", output.getDisplayMode());
        // Empty device names are written as the "no midi" and "no audio" placeholders; readOutput
        // turns "no midi" back into an empty name but passes the audio text on as written.
        e->setAttribute ("midi", engine.getMidiOutputName().isNotEmpty() ? engine.getMidiOutputName() : juce::String ("no midi"));
        e->setAttribute ("audio", output.getAudioChannelText().isNotEmpty() ? output.getAudioChannelText() : juce::String ("no audio"));
        e->setAttribute ("ip", engine.getArtNetDestination());
        // Outputs are written after every input, so on reading, every input exists before any
        // output, and both exist before any routing that follows them.
        e->setAttribute ("inf", engine.getKeepRunning() ? 1 : 0);
    }
}

namespace
{
void readInput (const juce::XmlElement& e, Workspace& workspace, ReadReport& report)
{
    const auto mode = readInt (e, "Mode", 0);
    const bool known = mode == (int) InputKind::generator || mode == (int) InputKind::receiver || mode == (int) InputKind::dawLink;
    // An element of unknown kind is skipped without being counted in the report; only known
    // modules that find no room count as left out.
    if (! known)
        return;

    // Checked here so the report can count the module; the add functions would otherwise just
    // return null.
    if (! workspace.hasRoomForInput())
    {
        ++report.modulesLeftOut;
        return;
    }

    if (mode == (int) InputKind::generator)
    {
        workspace.addGenerator (e.getStringAttribute ("Name", "-"), readInt (e, "Start", 0), readInt (e, "StartMs", 0), readInt (e, "fm", 0));
    }
    else if (mode == (int) InputKind::receiver)
    {
        ReceiverInput::Settings settings;
        settings.name = e.getStringAttribute ("Name", "-");
        settings.inputMode = readInt (e, "inputMode", 0);
        settings.preRoll = readInt (e, "preRoll", 0);
        settings.afterRoll = readInt (e, "afterRoll", 0);
        settings.midiInput = e.getStringAttribute ("midi", "no midi");
        settings.audioChannel = e.getStringAttribute ("audio", "no audio");
        // A receiver saved without a network interface listens on the loopback address.
        settings.networkInterface = e.getStringAttribute ("ip", "127.0.0.1");
        workspace.addReceiver (settings);
    }
    else
    {
        // Routings find their input by name: a second reader of an existing
        // name gets a name of its own rather than being dropped with its settings.
        auto name = e.getStringAttribute ("Name", "-");
        if (workspace.findInput (name) != nullptr)
            name = workspace.nextInputName ("ORV Reader ");

        workspace.addDawLinkInput (name, readInt (e, "fm", 0), e.getStringAttribute ("input"));
    }
}

void readOutput (const juce::XmlElement& e, Workspace& workspace, ReadReport& report)
{
    if (! workspace.hasRoomForOutput())
    {
        ++report.modulesLeftOut;
        return;
    }

    WorkspaceOutput::Settings settings;
    // Marks the settings as coming from a document rather than from a new module.
    settings.fromDocument = true;
    settings.name = e.getStringAttribute ("Name");
    settings.outputMode = readInt (e, "outputMode", 0);
    // A missing frame rate reads as index 24.
    settings.frameRateIndex = readInt (e, "fps", 24);
    settings.offsetMs = readInt (e, "offset", 0);
    const auto midiName = e.getStringAttribute ("midi", "no midi");
    settings.midiOutput = midiName == "no midi" ? juce::String() : midiName;
    settings.audioChannel = e.getStringAttribute ("audio", "no audio");
    settings.artNetAddress = e.getStringAttribute ("ip", "127.0.0.1");
    settings.displayMode = readInt (e, "clockmode", 0);
    settings.keepRunning = readBool (e, "inf", false);
    workspace.addOutput (settings);
}

void readRoutingInto (const juce::XmlElement& e, Workspace& workspace, ReadReport& report)
{
    auto routing = readRouting (e);
    auto* input = workspace.findInput (routing.inputName);
    auto* output = workspace.findOutput (routing.outputName);

    // A routing listed before the modules it names has nothing to connect yet.
    if (input == nullptr || output == nullptr)
        return;

    // Only routings beyond the bound count as left out; routings naming unknown modules are
    // dropped without being counted.
    if (workspace.getRoutings().stackOf (output->getEngine()).size() >= maximumRoutingsPerOutput)
    {
        ++report.routingsLeftOut;
        return;
    }

    // The names found the modules; the routing is stored with pointers to the input and to the
    // output's engine.
    routing.input = input;
    routing.output = &output->getEngine();
    workspace.getRoutings().add (routing);
}
} // namespace

ReadReport readWorkspace (const juce::XmlElement& root, Workspace& workspace)
{
    ReadReport report;
    // A document that does not switch the page on has it off.
    workspace.getWebSettings() = {};

    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName ("leftBlock"))
            readInput (*child, workspace, report);
        else if (child->hasTagName ("sender"))
            readOutput (*child, workspace, report);
        else if (child->hasTagName ("routing"))
            readRoutingInto (*child, workspace, report);
        else if (child->hasTagName ("http"))
            applyHttp (*child, workspace.getHttpSettings());
        else if (child->hasTagName ("web"))
            workspace.getWebSettings() = readWeb (*child);
    }

    return report;
}

juce::String textOf (const Workspace& workspace, const OscSettings& osc, const GeneralDocumentSettings& general)
{
    // The root tag is what load checks before reading a document as a workspace.
    juce::XmlElement root ("Config");
    writeModules (root, workspace);
    writeRoutings (root, workspace.getRoutings());
    writeOsc (root, osc);
    writeHttp (root, workspace.getHttpSettings());
    writeWeb (root, workspace.getWebSettings());
    writeGeneral (root, general);
    return toText (root);
}

Loaded load (const juce::File& file, Workspace& workspace)
{
    Loaded loaded;
    auto read = XmlFileReader::read (file);
    loaded.outcome = read.outcome;
    loaded.reason = read.reason;

    // A file that fails to read or has another root returns here before clear, so the workspace
    // keeps its modules.
    if (read.xml == nullptr || ! read.xml->hasTagName ("Config"))
        return loaded;

    loaded.isWorkspace = true;
    // The current modules and routings go before the document's are added, so names found while
    // reading are the document's own.
    workspace.clear();
    loaded.report = readWorkspace (*read.xml, workspace);

    // A second pass picks out what the workspace does not keep; without these elements the
    // defaults of Loaded remain, and a later element replaces an earlier one.
    for (auto* child : read.xml->getChildIterator())
    {
        if (child->hasTagName ("osc"))
            loaded.osc = readOsc (*child);
        else if (child->hasTagName ("general"))
            loaded.general = readGeneral (*child);
    }

    return loaded;
}

juce::Result save (const juce::File& file, const Workspace& workspace, const OscSettings& osc, const GeneralDocumentSettings& general)
{
    // The text is built completely before anything is written, so a failure while building leaves
    // the old file untouched.
    return writeFileAtomically (file, textOf (workspace, osc, general));
}
} // namespace WorkspaceDocument
