#pragma once

#include <cstdint>

#include "codecs/PostedFrames.h"
#include "core/Timecode.h"

// A frame a sender put on the wire, as the event log will show it. Taken on
// the sender thread, where nothing may allocate.
struct SentFrame
{
    std::int64_t wallClockMs = 0;
    std::uint32_t millisecondCounter = 0;
    Timecode label;
    int fps = 0;
    bool dropFrame = false;
};

using SentFrames = PostedFrames<SentFrame, 128>;
