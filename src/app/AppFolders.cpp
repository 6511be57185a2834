#include "AppFolders.h"

namespace
{
const juce::String subPath { "/ORVIX/Mirevo" };
}

AppFolders AppFolders::standard()
{
    using L = juce::File::SpecialLocationType;
    return { juce::File (juce::File::getSpecialLocation (L::userDocumentsDirectory).getFullPathName() + subPath),
             juce::File (juce::File::getSpecialLocation (L::commonDocumentsDirectory).getFullPathName() + subPath) };
}

void AppFolders::createMissing() const
{
    for (auto& folder : { userFolder, sharedFolder })
        if (folder != juce::File() && ! folder.isDirectory())
            folder.createDirectory();
}

juce::String AppFolders::pathOf (const juce::String& fileName) const
{
    return userFolder.getFullPathName() + "/" + fileName;
}
