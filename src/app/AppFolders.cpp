/*
 * Builds the program's two folders under the user's and the machine's documents locations, creates
 * whichever is missing, and forms file paths inside the user folder. checkUserFolder() creates the
 * user folder when needed and then proves it writable by creating and removing a probe file.
 */
#include "AppFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Starts with "/" because it is appended to a full path as text, with no separator added.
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
    // A default juce::File stands for no folder and is skipped; a failed creation is not reported
    // here.
    for (auto& folder : { userFolder, sharedFolder })
        if (folder != juce::File() && ! folder.isDirectory())
            folder.createDirectory();
}

juce::String AppFolders::pathOf (const juce::String& fileName) const
{
    return userFolder.getFullPathName() + "/" + fileName;
}

juce::Result AppFolders::checkUserFolder() const
{
    if (! userFolder.isDirectory())
    {
        const auto created = userFolder.createDirectory();
        if (created.failed())
            return juce::Result::fail ("it could not be created: " + created.getErrorMessage());
        // Creation can report success without leaving a directory at that path.
        if (! userFolder.isDirectory())
            return juce::Result::fail ("it could not be created");
    }

    // Permission bits do not tell: a read-only file system, a full disk or
    // root's rights decide as well. Only a real write does.
    const auto probe = pathOf (".write-test-" + juce::String ((int) ::getpid()));
    // O_EXCL fails if the name exists; the process id in the name keeps two instances from meeting
    // on one probe file.
    const int fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // errno is read at once, before any other call can change it.
    if (fd < 0)
        return juce::Result::fail ("nothing can be written in it: " + juce::String (std::strerror (errno)));
    ::close (fd);
    ::unlink (probe.toRawUTF8());
    return juce::Result::ok();
}
