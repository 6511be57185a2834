/*
 * Starts children with fork and execve, each in a process group of its own that signals reach as a
 * whole, and reaps them with waitpid. The exit code is kept once it is known. terminate and kill
 * then return at once, and later waits return that code without calling waitpid again. runCommand
 * is separate: it reads a shell command's whole output through popen.
 */
#include "SpawnedProcess.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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
        // The name keeps its '=', so "HOME=" replaces only HOME and not HOMEPATH. An entry with no
        // '=' gives npos + 1 = 0, an empty name that every extra matches, so it is dropped
        // whenever extras exist.
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool overridden = false;
        for (auto& extra : extraEnvironment)
            overridden = overridden || extra.rfind (name, 0) == 0;
        if (! overridden)
            env.push_back (entry);
    }
    env.insert (env.end(), extraEnvironment.begin(), extraEnvironment.end());

    // Pointers into `argv` and `env`, built before fork so the child needs no allocation.
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));
    args.push_back (nullptr);
    for (auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    // Only async-signal-safe calls between fork and exec: other threads run here.
    const pid_t child = ::fork();
    // In the child, setpgid makes it leader of a group whose id is its pid, which is the group
    // kill(-pid) addresses.
    if (child == 0)
    {
        ::setpgid (0, 0);
        // Dies with the test process, even when that one is killed or aborts.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        // Never holds the test runner's output pipe open after the test has gone.
        const int devNull = ::open ("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            ::dup2 (devNull, 0);
            ::dup2 (devNull, 1);
            ::dup2 (devNull, 2);
        }
        ::execve (args[0], args.data(), envp.data());
        ::_exit (127);
    }

    // The parent also calls setpgid, so the group exists whichever side runs first. A failed fork
    // (-1) leaves pid at -1 and started() false.
    if (child > 0)
    {
        ::setpgid (child, child);
        pid = child;
    }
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
            // A death by signal maps to 128 plus its number, as shells report it: SIGKILL (9)
            // gives 137.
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
    // The negative pid signals the whole group. kill follows only when the grace period passes
    // without an exit.
    if (! waitForExit (graceMs).has_value())
        kill();
}

void SpawnedProcess::kill()
{
    if (pid <= 0 || exitCode.has_value())
        return;

    ::kill (-pid, SIGKILL);
    // Reaps the child so that no zombie remains; the exit code becomes 137 unless the process had
    // already ended.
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
        // -1 when the shell ended by a signal or pclose failed; a failed popen also leaves -1 and
        // empty output.
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return result;
}
