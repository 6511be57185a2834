/*
 * Writes text so the target is either replaced whole or left untouched: after the name and folders
 * are checked, the text goes to a temporary file beside the target, the stream is flushed and
 * closed, and only then is the temporary renamed over the target; each failure returns a Result
 * with a reason.
 */
#include "AtomicFileWriter.h"

juce::Result writeFileAtomically (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return juce::Result::fail ("No file name was given");

    // The framework's rename removes an empty folder in the way; a folder is never a file to replace.
    if (target.isDirectory())
        return juce::Result::fail ("A folder of that name is in the way");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("The folder " + target.getParentDirectory().getFullPathName() + " does not exist");

    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (! out.openedOk())
            return juce::Result::fail (out.getStatus().getErrorMessage());

        // UTF-8 without a byte-order mark, with line endings left as they are.
        if (! out.writeText (text, false, false, nullptr))
            return juce::Result::fail (out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("The file could not be written"));

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (out.getStatus().getErrorMessage());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The file could not be replaced");

    return juce::Result::ok();
}
