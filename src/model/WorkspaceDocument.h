#pragma once

#include <juce_core/juce_core.h>

#include "engines/OscSettings.h"
#include "engines/TriggerQueue.h"
#include "model/RoutingTable.h"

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

// The live settings the outputs read are the ones saved and loaded: there is no copy.
void writeHttp (juce::XmlElement& root, const HttpTriggerSettings&);
void applyHttp (const juce::XmlElement&, HttpTriggerSettings&);
HttpDocumentSettings readHttp (const juce::XmlElement&);
GeneralDocumentSettings readGeneral (const juce::XmlElement&);
} // namespace WorkspaceDocument
