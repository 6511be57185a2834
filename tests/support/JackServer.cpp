#include "JackServer.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
// A server killed without its shutdown leaves its entries in /dev/shm, and
// JACK refuses new servers once its registry is full. With no jackd running
// at all, every entry there is stale.
void removeStaleRegistryEntries()
{
    if (runCommand ("pgrep -x jackd >/dev/null 2>&1").exitCode == 0)
        return;

    runCommand ("rm -rf /dev/shm/jack-* /dev/shm/jack_* 2>/dev/null");
}

// Test processes start their servers in parallel: the check for running
// servers, the clean-up and the start happen under one lock between them, so
// no process ever removes the entries of a server another one is starting.
class StartLock
{
public:
    StartLock()
        : fd (::open ("/tmp/mirevo-jack-start.lock", O_CREAT | O_RDWR, 0666))
    {
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }

    ~StartLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }

private:
    int fd;
};
} // namespace

JackServer::JackServer (int sampleRateToUse, int periodToUse)
    : sampleRate (sampleRateToUse)
    , period (periodToUse)
    , name ("mirevo-test-" + std::to_string (::getpid()))
{
    ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    {
        const StartLock lock;
        removeStaleRegistryEntries();
    }
    start();
}

void JackServer::stop()
{
    if (process != nullptr)
        process->terminate (5000);
    process.reset();
    running = false;
}

bool JackServer::start()
{
    // A restart keeps JACK's shared-memory registry, as a real server's
    // restart does: clients of this process still hold it, and only a
    // machine-wide clean-up (the constructor's) may remove it.
    const StartLock lock;

    process = std::make_unique<SpawnedProcess> (std::vector<std::string> {
        "/usr/bin/jackd", "-n", name, "-S", "-d", "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (period) });

    if (! process->started())
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (process->waitForExit (0).has_value())
            return false;

        if (runCommand ("/usr/bin/jack_lsp 2>/dev/null").output.find ("system:playback_1") != std::string::npos)
        {
            running = true;
            return true;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return false;
}

JackServer::~JackServer()
{
    // A clean shutdown takes its entries out of JACK's registry.
    stop();
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

std::string JackServer::listPorts() const
{
    return runCommand ("/usr/bin/jack_lsp 2>/dev/null").output;
}

std::string JackServer::findClientPort (const std::string& suffix) const
{
    // A client registers its ports one by one after the device opens: wait for the one asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    do
    {
        std::istringstream lines (listPorts());
        std::string line;
        while (std::getline (lines, line))
            if (line.rfind ("system:", 0) != 0 && line.size() >= suffix.size() && line.compare (line.size() - suffix.size(), suffix.size(), suffix) == 0)
                return line;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    } while (std::chrono::steady_clock::now() < deadline);

    return {};
}

bool JackServer::connect (const std::string& from, const std::string& to) const
{
    return runCommand ("/usr/bin/jack_connect '" + from + "' '" + to + "' 2>/dev/null").exitCode == 0;
}
