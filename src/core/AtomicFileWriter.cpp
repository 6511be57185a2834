#include "AtomicFileWriter.h"

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // The framework's rename removes an empty folder in the way; a folder is never a file to replace.
    if (target == juce::File() || target.isDirectory())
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
