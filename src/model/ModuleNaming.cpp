/*
 * Picks a fresh numbered name: for "Gen" among Gen2 and Gen1, Gen1 matches, then Gen2 matches on
 * the rescan, giving Gen3.
 */
#include "ModuleNaming.h"

juce::String nextModuleName (const juce::String& prefix, const juce::StringArray& existingNames)
{
    int n = 1;
    auto candidate = prefix + juce::String (n);

    for (int i = 0; i < existingNames.size(); ++i)
    {
        if (existingNames[i] == candidate)
        {
            candidate = prefix + juce::String (++n);
            i = -1;
        }
    }

    return candidate;
}
