#pragma once

#include <unistd.h>

#include <juce_core/juce_core.h>

#include "app/AppFolders.h"

// A fresh folder under the system temp folder, deleted with everything in it.
class TempFolder
{
public:
    TempFolder()
        // Test processes run in parallel: the name must be unique across processes.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("mirevo-test-" + juce::String ((int) ::getpid()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File child (const juce::String& name) const { return folder.getChildFile (name); }

    AppFolders appFolders() const { return { folder.getChildFile ("user"), folder.getChildFile ("shared") }; }

private:
    juce::File folder;
};
