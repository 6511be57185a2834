#pragma once

#include <juce_core/juce_core.h>

// An exclusive advisory lock on a file, held while the object lives. The
// kernel drops it when the holder ends in any way (a crash included), so a
// lock left behind never keeps a later start out.
class FileLock
{
public:
    // Takes the lock without waiting; `isHeld` says whether it was had.
    explicit FileLock (const juce::File& file);
    ~FileLock();

    bool isHeld() const noexcept { return descriptor >= 0; }

    // Whether another holder has the lock now (false when the file cannot be opened).
    static bool isTakenElsewhere (const juce::File& file);

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};
