/*
 * Installs itself as JUCE's current logger on construction and restores the previous one on
 * destruction, so nested instances must end in reverse order of creation.
 */
#pragma once

#include <juce_core/juce_core.h>

// Collects the application log's lines while it exists.
class CapturingLogger final : public juce::Logger
{
public:
    CapturingLogger()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (previous); }

    const juce::StringArray& getLines() const noexcept { return lines; }

private:
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* previous;
    juce::StringArray lines;
};
