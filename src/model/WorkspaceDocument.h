#pragma once

#include <juce_core/juce_core.h>

#include "core/XmlFileReader.h"
#include "engines/OscSettings.h"
#include "engines/TriggerQueue.h"
#include "model/RoutingTable.h"

class Workspace;

// The settings of a workspace that are not modules or routings, with the
// defaults a document falls back to when an attribute is missing. The OSC
// settings are the OSC port's own (OscSettings), so that the document, the
// preferences page and the socket keep one copy.

struct HttpDocumentSettings
{
    juce::String address { "http://127.0.0.1:8080" };
    juce::String identifier;
    bool enabled = false;
    int intervalId = 1;
};

struct GeneralDocumentSettings
{
    bool sidebar = true;
    bool log = true;
    bool fullScreenBootPrimary = false;
    juce::String bootComponentPrimary { "No Component selected" };
    bool fullScreenBootSecondary = false;
    juce::String bootComponentSecondary { "No Component selected" };
};

// Text form and digest of workspace documents ("*.orvmv").
namespace WorkspaceDocument
{
inline const juce::String defaultFileName { "untitled.orvmv" };

// The framework's default XML text: header, empty line, two-space indent,
// attribute lists wrapped past column 60, CR LF line ends.
juce::String toText (const juce::XmlElement& root);

// SHA-256 of the text's UTF-8 bytes as 64 lowercase hexadecimal digits.
juce::String digestOf (const juce::String& text);

// The document a name chosen for saving stands for: ".orvmv" is added unless
// the name already ends with it, so "Gala 24.12" stays "Gala 24.12.orvmv".
juce::File documentFileFor (const juce::File& chosen);

// Booleans are written "0"/"1" and read true when the text starts with 1, t, T, y or Y.
bool readBool (const juce::XmlElement& element, const char* name, bool defaultValue);

// Integers are read with atoi's rules: the leading number, else 0.
int readInt (const juce::XmlElement& element, const char* name, int defaultValue);

void writeOsc (juce::XmlElement& root, const OscSettings&);
void writeHttp (juce::XmlElement& root, const HttpDocumentSettings&);
void writeGeneral (juce::XmlElement& root, const GeneralDocumentSettings&);

OscSettings readOsc (const juce::XmlElement&);

// Every routing of the table as a "routing" element, in the table's order.
void writeRoutings (juce::XmlElement& root, const RoutingTable& routings);

// A "routing" element's names, colour and priority (2 when missing); the
// caller finds its input and output by the names.
Routing readRouting (const juce::XmlElement&);

// Every module of the workspace, inputs ("leftBlock") before outputs
// ("sender"), each side in the workspace's order.
void writeModules (juce::XmlElement& root, const Workspace& workspace);

// What a document held beyond what a workspace takes.
struct ReadReport
{
    int modulesLeftOut = 0;
    int routingsLeftOut = 0;
};

// Every routing a document lists is kept and saved back (a drag stops at
// five; the priority rules act on the first ones). The bound only stops a
// document of endless routing elements: an output cannot meaningfully follow
// more inputs than a workspace holds.
constexpr int maximumRoutingsPerOutput = 256;

// The modules, routings, HTTP and web page settings of a "Config" root into the
// workspace, which should be empty: modules in document order, routings by
// the names of modules listed before them, unknown elements skipped. The OSC
// and general elements are the caller's.
ReadReport readWorkspace (const juce::XmlElement& root, Workspace& workspace);

// The whole document, in the order the program always wrote it: modules,
// routings, OSC, HTTP, web page, general. The OSC and general settings are the ones
// the caller keeps (the board's port and the shell, or what a document
// brought where no window runs).
juce::String textOf (const Workspace& workspace, const OscSettings& osc, const GeneralDocumentSettings& general);

// A document read into a workspace with no window. `outcome` is parsed only
// for a "Config" document; anything else leaves the workspace untouched.
struct Loaded
{
    XmlFileRead::Outcome outcome = XmlFileRead::Outcome::missing;
    juce::String reason;
    bool isWorkspace = false;
    ReadReport report;
    OscSettings osc;
    GeneralDocumentSettings general;
};
Loaded load (const juce::File& file, Workspace& workspace);

// Written whole to a temporary file and renamed over the old one.
juce::Result save (const juce::File& file, const Workspace& workspace, const OscSettings& osc, const GeneralDocumentSettings& general);

// The live settings the outputs read are the ones saved and loaded: there is no copy.
void writeHttp (juce::XmlElement& root, const HttpTriggerSettings&);
void applyHttp (const juce::XmlElement&, HttpTriggerSettings&);
HttpDocumentSettings readHttp (const juce::XmlElement&);
GeneralDocumentSettings readGeneral (const juce::XmlElement&);
} // namespace WorkspaceDocument
