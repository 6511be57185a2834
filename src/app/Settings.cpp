/*
 * Converts Settings to and from a "Config" element with width, height, lastFile and
 * fullScreenColorMode attributes. read goes through XmlFileReader and fromXml; write goes through
 * toXml.
 */
#include "Settings.h"

#include "core/XmlFileReader.h"

namespace
{
// The window was never designed for less; smaller stored sizes are clamped up.
int readAtLeast (const juce::XmlElement& xml, const char* name, int floorValue)
{
    const auto value = xml.getIntAttribute (name, 0);
    // value < floor + 1 means value <= floor. A missing attribute reads 0 and gives the floor, a
    // width of 1000 becomes 1236, and 1300 is kept.
    return value < floorValue + 1 ? floorValue : value;
}
} // namespace

std::optional<Settings> Settings::read (const juce::File& file)
{
    // A null element from the reader reaches fromXml, which returns nullopt.
    return fromXml (XmlFileReader::read (file).xml.get());
}

std::optional<Settings> Settings::fromXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->hasTagName ("Config"))
        return std::nullopt;

    Settings s;
    s.lastFile = xml->getStringAttribute ("lastFile");
    s.width = readAtLeast (*xml, "width", minimumWidth);
    s.height = readAtLeast (*xml, "height", minimumHeight);
    // Stored as read with no range check; a missing attribute gives mode 0.
    s.fullScreenColorMode = xml->getIntAttribute ("fullScreenColorMode", 0);
    return s;
}

std::unique_ptr<juce::XmlElement> Settings::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("Config");
    xml->setAttribute ("width", width);
    xml->setAttribute ("height", height);
    xml->setAttribute ("lastFile", lastFile);
    xml->setAttribute ("fullScreenColorMode", fullScreenColorMode);
    return xml;
}

bool Settings::write (const juce::File& file) const
{
    // XmlElement::writeTo goes through a TemporaryFile, flushes with fsync and renames.
    return toXml()->writeTo (file);
}
