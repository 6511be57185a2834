#include "WorkspaceDocument.h"

#include <juce_cryptography/juce_cryptography.h>

namespace WorkspaceDocument
{
juce::String toText (const juce::XmlElement& root)
{
    return root.toString();
}

juce::String digestOf (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return juce::SHA256 (utf8.getAddress(), utf8.sizeInBytes() - 1).toHexString();
}

bool readBool (const juce::XmlElement& element, const char* name, bool defaultValue)
{
    return element.getBoolAttribute (name, defaultValue);
}

int readInt (const juce::XmlElement& element, const char* name, int defaultValue)
{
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
    routing.red = readInt (e, "r", 150);
    routing.green = readInt (e, "b", 150);
    routing.blue = readInt (e, "g", 150);
    routing.priority = readInt (e, "priority", 2);
    return routing;
}

void writeHttp (juce::XmlElement& root, const HttpTriggerSettings& http)
{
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
    http.setTarget ({ loaded.address, loaded.identifier, loaded.intervalId });
    http.enabled = loaded.enabled;
}
} // namespace WorkspaceDocument
