#pragma once

#include "core/FollowPoint.h"

// Where a receiver's timecode goes: the outputs routed from it. The engine
// calls these on the message thread, in the order a lock, a jump or a stop
// requires; its state (live or not, position) is already the new one when
// start and release are called.
class ReceiverOutputs
{
public:
    virtual ~ReceiverOutputs() = default;

    // A lock, first or renewed: the outputs take the engine's position.
    virtual void takeOver() = 0;

    // The input has become live.
    virtual void start() = 0;

    // The input has stopped: the outputs choose another input or stop.
    virtual void release() = 0;

    // Once per frame while locked: where the input's next frame begins and
    // how fast it runs, for outputs to follow between jumps.
    virtual void follow (const FollowPoint&) {}
};
