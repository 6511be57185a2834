/*
 * Uses a self-pipe. The constructor opens a non-blocking pipe, registers its read end with the
 * Linux event loop and installs writeSignalToPipe for the three signals, keeping their previous
 * actions. The handler writes each signal's number as one byte. readPending then runs on the
 * message thread and passes each byte to onSignal. The destructor undoes these steps in reverse.
 */
#include "TerminationSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace
{
// The order matches the entries of previous.
constexpr int handled[] = { SIGTERM, SIGINT, SIGHUP };

// The handler's only state: the pipe's write end.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void writeSignalToPipe (int signal)
{
    // The write may change errno; restoring it leaves the interrupted code's errno as it was.
    const auto savedErrno = errno;
    const auto byte = (unsigned char) signal;
    // Before construction and after destruction writeEnd is -1, and a signal writes nothing.
    if (writeEnd >= 0)
        [[maybe_unused]]
        const auto written = ::write (writeEnd, &byte, 1);
    errno = savedErrno;
}
} // namespace

TerminationSignals::TerminationSignals (std::function<void (int)> callback, HangUp hangUp)
    : onSignal (std::move (callback))
{
    // With O_NONBLOCK a full pipe makes the handler's write fail instead of blocking; O_CLOEXEC
    // keeps the ends out of executed programs. If this fails, isActive is false and no handler is
    // installed.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        ends[0] = ends[1] = -1;
        return;
    }
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (ends[0], [this] (int)
                                              { readPending(); });

    struct sigaction action
    {
    };
    action.sa_handler = writeSignalToPipe;
    sigemptyset (&action.sa_mask);
    for (size_t i = 0; i < std::size (handled); ++i)
    {
        // SA_RESETHAND restores the default action after the first delivery, so a second signal
        // kills the program; SIGHUP with HangUp::repeats keeps the handler. SA_RESTART resumes
        // system calls the signal interrupted.
        action.sa_flags = SA_RESTART | (handled[i] == SIGHUP && hangUp == HangUp::repeats ? 0 : SA_RESETHAND);
        ::sigaction (handled[i], &action, &previous[i]);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (! isActive())
        return;

    for (size_t i = 0; i < std::size (handled); ++i)
        ::sigaction (handled[i], &previous[i], nullptr);
    // Cleared after the old actions are back and before the ends close, so a late handler never
    // writes to a closed descriptor.
    writeEnd = -1;

    juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
    ::close (ends[0]);
    ::close (ends[1]);
}

void TerminationSignals::readPending()
{
    unsigned char signals[16];
    // Reads at most 16 bytes per call. On the non-blocking end an empty pipe returns -1, and the
    // loop then runs no times.
    const auto n = ::read (ends[0], signals, sizeof (signals));
    for (ssize_t i = 0; i < n; ++i)
        if (onSignal)
            onSignal (signals[i]);
}

juce::String TerminationSignals::nameOf (int signal)
{
    switch (signal)
    {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            // Any other number is named by its value, for example "signal 10".
            return "signal " + juce::String (signal);
    }
}
