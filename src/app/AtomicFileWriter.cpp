/*
 * Writes text into a temporary file beside the target and then moves it over the target, so a
 * failed write leaves the target untouched.
 */
#include "AtomicFileWriter.h"

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return false;

    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return false;

        out.writeText (text, false, false, nullptr);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}
