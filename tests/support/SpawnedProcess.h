#pragma once

#include <optional>
#include <string>
#include <vector>

// A child process started with its own environment additions, killed (whole
// process group) if still running when this object goes.
class SpawnedProcess
{
public:
    SpawnedProcess (const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnvironment = {});
    ~SpawnedProcess();

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;

    bool started() const noexcept { return pid > 0; }
    int getPid() const noexcept { return pid; }

    // The exit code, or nullopt when the process is still running after the timeout.
    std::optional<int> waitForExit (int timeoutMs);

    // Asks the process group to end (SIGTERM), waits up to `graceMs`, then kills it.
    void terminate (int graceMs);
    void kill();

private:
    int pid = -1;
    std::optional<int> exitCode;
};

// Runs a command through /bin/sh and returns its exit code and standard output.
struct CommandResult
{
    int exitCode = -1;
    std::string output;
};

CommandResult runCommand (const std::string& command);
