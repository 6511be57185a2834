#pragma once

#include <optional>

#include <juce_core/juce_core.h>

// The small per-user settings file "settings.orvs".
struct Settings
{
    static constexpr int minimumWidth = 1236;
    static constexpr int minimumHeight = 300;
    static constexpr int defaultHeight = 600;

    int width = minimumWidth;
    int height = defaultHeight;
    juce::String lastFile;
    int fullScreenColorMode = 0;

    // nullopt when the file is missing, does not parse or its root is not "Config":
    // the caller then starts a new untitled document at the default size.
    // A file XmlFileReader refuses reads as nullopt too; TopComponent reports it.
    static std::optional<Settings> read (const juce::File& file);
    static std::optional<Settings> fromXml (const juce::XmlElement* xml);

    // Written beside the target and renamed over it, so the old file survives
    // anything that stops the write half-way. Failures are not reported.
    bool write (const juce::File& file) const;

    std::unique_ptr<juce::XmlElement> toXml() const;
};
