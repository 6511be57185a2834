#pragma once

#include <juce_core/juce_core.h>

// The two folders of the program. The user folder holds every file the
// program reads or writes; the shared folder is only created.
struct AppFolders
{
    juce::File userFolder;
    juce::File sharedFolder;

    // "<documents>/ORVIX/Mirevo" in the user's and in the machine's common documents folder.
    static AppFolders standard();

    // Creates whichever folder is missing.
    void createMissing() const;

    // Fails, with the reason in words, when the user folder is missing or
    // nothing can be written in it: the log, the settings, the instance
    // channel and saved documents would then all fail without a word.
    juce::Result checkUserFolder() const;

    // Paths are formed as the folder's path, "/" and the file name, exactly.
    juce::String pathOf (const juce::String& fileName) const;
    juce::File fileOf (const juce::String& fileName) const { return juce::File (pathOf (fileName)); }
};
