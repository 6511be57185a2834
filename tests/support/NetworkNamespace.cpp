/*
 * Creates a network namespace from a short-lived thread and keeps it alive through the descriptor
 * `fd` that the object holds. Shell commands reach the namespace through nsenter on that
 * descriptor's /proc path. Scope moves the calling thread in with setns and moves it back when it
 * ends. If creation or bringing up loopback fails, `fd` stays -1 with a reason, and the destructor
 * then does nothing. Otherwise the destructor kills every process whose namespace link matches the
 * held descriptor's, then closes it.
 */
#include "NetworkNamespace.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::string linkText (const std::string& path)
{
    // readlink does not end the text with a null, so the returned length builds the string. A
    // failure (-1) or an empty link gives an empty string, which never matches a namespace.
    char target[256];
    const auto n = ::readlink (path.c_str(), target, sizeof (target) - 1);
    return n > 0 ? std::string (target, (size_t) n) : std::string();
}
} // namespace

NetworkNamespace::NetworkNamespace()
{
    if (::access ("/usr/bin/nsenter", X_OK) != 0)
    {
        reason = "nsenter is not installed";
        return;
    }

    // A network namespace belongs to a thread: a short-lived thread makes the
    // new one and hands back a descriptor that keeps it alive.
    int error = 0;
    // The thread writes `fd` and `error` directly, and join comes before either is read.
    std::thread maker ([this, &error]
                       {
                           if (::unshare (CLONE_NEWNET) != 0)
                           {
                               error = errno;
                               return;
                           }
                           // /proc/thread-self names the calling thread's own namespace, so this
                           // open must run on the maker thread after unshare. The descriptor keeps
                           // the namespace alive once that thread has ended.
                           fd = ::open ("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); });
    maker.join();

    if (fd < 0)
    {
        // `error` holds unshare's errno when that step failed.
        reason = std::string ("cannot create a network namespace (needs root): ") + std::strerror (error != 0 ? error : errno);
        return;
    }

    // Runs through nsenter on `fd`, so it can only come after the open. A failure closes the
    // descriptor and resets it to -1, which leaves isAvailable false and the destructor with
    // nothing to do.
    const auto up = run ("ip link set lo up 2>&1");
    if (up.exitCode != 0)
    {
        reason = "cannot bring up loopback in the namespace: " + up.output;
        ::close (fd);
        fd = -1;
    }
}

NetworkNamespace::~NetworkNamespace()
{
    if (fd < 0)
        return;

    killProcessesInside();
    ::close (fd);
}

void NetworkNamespace::killProcessesInside() const
{
    const auto self = ::getpid();
    // Namespaces are compared by the text of their /proc link, of the form "net:[...]", read here
    // through this process's own descriptor.
    const auto ours = linkText ("/proc/self/fd/" + std::to_string (fd));
    if (ours.empty())
        return;

    std::vector<pid_t> inside;
    if (auto* proc = ::opendir ("/proc"))
    {
        while (auto* entry = ::readdir (proc))
        {
            // atoi gives 0 for non-numeric entries such as "self", and `pid > 0` drops them. The
            // test process is skipped, because a thread inside a Scope would otherwise make it
            // match.
            const auto pid = (pid_t) std::atoi (entry->d_name);
            if (pid > 0 && pid != self && linkText ("/proc/" + std::string (entry->d_name) + "/ns/net") == ours)
                inside.push_back (pid);
        }
        ::closedir (proc);
    }

    for (auto pid : inside)
        ::kill (pid, SIGKILL);

    // Not our children (a daemon forks away): wait until they are gone.
    for (int i = 0; i < 200; ++i)
    {
        bool anyLeft = false;
        for (auto pid : inside)
            anyLeft = anyLeft || linkText ("/proc/" + std::to_string (pid) + "/ns/net") == ours;
        if (! anyLeft)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

std::string NetworkNamespace::enterCommand() const
{
    // /proc/<pid>/fd/<fd> names the held descriptor, so nsenter can enter the namespace even when
    // no process lives in it. The trailing space lets the command follow directly.
    return "/usr/bin/nsenter --net=/proc/" + std::to_string (::getpid()) + "/fd/" + std::to_string (fd) + " ";
}

CommandResult NetworkNamespace::run (const std::string& command) const
{
    // The command goes inside single quotes as sh's one argument.
    return runCommand (enterCommand() + "/bin/sh -c '" + command + "'");
}

bool NetworkNamespace::addVethPair (const std::string& address, const std::string& broadcast, std::string& error) const
{
    const auto result = run ("ip link add mv0 type veth peer name mv1 2>&1"
                             " && ip addr add " +
                             address + " broadcast " + broadcast + " dev mv0 2>&1"
                                                                   " && ip link set mv0 up 2>&1 && ip link set mv1 up 2>&1");
    error = result.output;
    return result.exitCode == 0;
}

NetworkNamespace::Scope::Scope (const NetworkNamespace& ns)
{
    // Saves the thread's current namespace so the destructor can return to it.
    original = ::open ("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    // Stays false when either descriptor is missing or setns fails; the thread is then still in
    // its old namespace.
    isEntered = original >= 0 && ns.fd >= 0 && ::setns (ns.fd, CLONE_NEWNET) == 0;
}

NetworkNamespace::Scope::~Scope()
{
    if (isEntered)
        ::setns (original, CLONE_NEWNET);

    if (original >= 0)
        ::close (original);
}
