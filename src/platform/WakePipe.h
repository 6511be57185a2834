#pragma once

// Lets a thread that sleeps in poll() with no timeout be woken from another
// thread: poll the read end beside the descriptor it waits for, and wake()
// makes it readable. Without a pipe (no descriptor left) readEnd() is -1 and
// the sleeper has to look for its end by itself with a timeout.
class WakePipe
{
public:
    WakePipe() noexcept;
    ~WakePipe();

    int readEnd() const noexcept { return ends[0]; }
    bool canWake() const noexcept { return ends[0] >= 0; }

    // Never blocks: a pipe that is already readable stays so.
    void wake() noexcept;
    // Empties the pipe, so the next sleep lasts until the next wake.
    void drain() noexcept;

private:
    int ends[2] = { -1, -1 };

    WakePipe (const WakePipe&) = delete;
    WakePipe& operator= (const WakePipe&) = delete;
};
