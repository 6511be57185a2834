/*
 * Builds olad's setting in steps: a veth pair in the namespace, the config folder handed to the
 * olad user, then the daemon launched through nsenter and runuser. The first step that fails
 * stores its reason in `problem` and stops.
 */
#include "OlaDaemon.h"

#include <unistd.h>

bool OlaDaemon::isInstalled()
{
    return ::access ("/usr/bin/olad", X_OK) == 0 && ::access ("/usr/bin/ola_timecode", X_OK) == 0;
}

OlaDaemon::OlaDaemon (const NetworkNamespace& n)
    : ns (n)
{
    std::string error;
    if (! ns.addVethPair ("10.77.0.1/24", "10.77.0.255", error))
    {
        problem = "no veth pair: " + error;
        return;
    }

    const auto path = config.get().getFullPathName().toStdString();
    if (runCommand ("chown olad " + path).exitCode != 0)
    {
        problem = "chown olad " + path + " failed";
        return;
    }

    // The shell's redirection sends all of olad's output into olad.log inside the config folder.
    process = std::make_unique<SpawnedProcess> (std::vector<std::string> { "/bin/sh", "-c", ns.enterCommand() + asOladUser + "/usr/bin/olad -c " + path + " --no-http --no-register-with-dns-sd -l 2 > " + path + "/olad.log 2>&1" });
    if (! process->started())
        problem = "olad did not start";
}

bool OlaDaemon::isAnswering() const
{
    // -H drops ss's header line, so any output at all means a socket is listening on port 9010.
    return ! ns.run ("ss -Hltn sport = :9010").output.empty();
}
