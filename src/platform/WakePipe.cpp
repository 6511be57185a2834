/*
 * A nonblocking, close-on-exec pipe: one byte written makes the read end readable, and drain reads
 * it empty again.
 */
#include "WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

WakePipe::WakePipe() noexcept
{
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        ends[0] = ends[1] = -1;
}

WakePipe::~WakePipe()
{
    for (auto fd : ends)
        if (fd >= 0)
            ::close (fd);
}

void WakePipe::wake() noexcept
{
    if (ends[1] < 0)
        return;

    const char byte = 0;
    // When the pipe is full, write fails and that is ignored, since the pipe is readable already.
    [[maybe_unused]] const auto written = ::write (ends[1], &byte, 1);
}

void WakePipe::drain() noexcept
{
    char bytes[16];
    while (ends[0] >= 0 && ::read (ends[0], bytes, sizeof (bytes)) > 0)
    {
    }
}
