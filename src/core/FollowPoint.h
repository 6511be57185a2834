#pragma once

// Where an input is in time and how fast it runs, as measured from its own
// frames: its time `inputMs` (milliseconds since 00:00:00:00, exact) at
// `instantMs` on the program's high-resolution clock, running at `speed`
// times its nominal rate. Outputs that follow the input take their frames'
// instants from it.
struct FollowPoint
{
    double inputMs = 0.0;
    double instantMs = 0.0;
    double speed = 1.0;
};
