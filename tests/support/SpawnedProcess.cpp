#include "SpawnedProcess.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

SpawnedProcess::SpawnedProcess (const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool overridden = false;
        for (auto& extra : extraEnvironment)
            overridden = overridden || extra.rfind (name, 0) == 0;
        if (! overridden)
            env.push_back (entry);
    }
    env.insert (env.end(), extraEnvironment.begin(), extraEnvironment.end());

    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init (&attr);
    posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attr, 0);

    pid_t child = -1;
    if (posix_spawn (&child, args[0], nullptr, &attr, args.data(), envp.data()) == 0)
        pid = child;

    posix_spawnattr_destroy (&attr);
}

SpawnedProcess::~SpawnedProcess()
{
    kill();
}

std::optional<int> SpawnedProcess::waitForExit (int timeoutMs)
{
    if (exitCode.has_value() || pid <= 0)
        return exitCode;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return exitCode;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void SpawnedProcess::terminate (int graceMs)
{
    if (pid <= 0 || exitCode.has_value())
        return;

    ::kill (-pid, SIGTERM);
    if (! waitForExit (graceMs).has_value())
        kill();
}

void SpawnedProcess::kill()
{
    if (pid <= 0 || exitCode.has_value())
        return;

    ::kill (-pid, SIGKILL);
    waitForExit (5000);
}

CommandResult runCommand (const std::string& command)
{
    CommandResult result;
    if (auto* pipe = ::popen (command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            result.output.append (buffer, n);
        const auto status = ::pclose (pipe);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return result;
}
