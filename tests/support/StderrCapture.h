#pragma once

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Sends this process's standard error into a temporary file while it lives;
// `text()` ends the capture and returns what was written.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        file = std::tmpfile();
        if (file != nullptr)
            ::dup2 (::fileno (file), STDERR_FILENO);
    }

    ~StderrCapture() { text(); }

    std::string text()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
            saved = -1;

            if (file != nullptr)
            {
                std::rewind (file);
                char buffer[4096];
                size_t n;
                while ((n = std::fread (buffer, 1, sizeof buffer, file)) > 0)
                    captured.append (buffer, n);
                std::fclose (file);
                file = nullptr;
            }
        }
        return captured;
    }

private:
    int saved = -1;
    std::FILE* file = nullptr;
    std::string captured;
};
