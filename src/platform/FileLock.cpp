#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int openLockFile (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
}
} // namespace

FileLock::FileLock (const juce::File& file)
{
    descriptor = openLockFile (file);
    if (descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }
}

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool FileLock::isTakenElsewhere (const juce::File& file)
{
    // A lock is taken on a descriptor of its own: one held by this process elsewhere counts as elsewhere too.
    const int probe = openLockFile (file);
    if (probe < 0)
        return false;
    const bool taken = ::flock (probe, LOCK_EX | LOCK_NB) != 0;
    ::close (probe);
    return taken;
}
