#pragma once

#include <juce_core/juce_core.h>

// One received or sent frame or event, as the module that observed it describes it.
struct LogRecord
{
    LogRecord() = default;

    LogRecord (juce::int64 exactTimeToUse,
               juce::String timeText,
               juce::String inOutText,
               juce::String sourceText,
               juce::String typeText,
               juce::String sourceInfoText,
               juce::String frameText,
               juce::String fpsText,
               juce::String dropFrameText)
        : exactTime (exactTimeToUse)
        , time (std::move (timeText))
        , inOut (std::move (inOutText))
        , source (std::move (sourceText))
        , type (std::move (typeText))
        , sourceInfo (std::move (sourceInfoText))
        , frame (std::move (frameText))
        , fps (std::move (fpsText))
        , dropFrame (std::move (dropFrameText))
    {
    }

    // The sort key: millisecond counter x 10, plus 5 for "In" rows. 64-bit,
    // because the 32-bit product overflows after 2.5 days of machine uptime.
    juce::int64 exactTime = 0;
    juce::String time;
    juce::String inOut;
    juce::String source;
    juce::String type;
    juce::String sourceInfo;
    juce::String frame;
    juce::String fps;
    juce::String dropFrame;

    // millisecondCounter x 10 (+ 5 for records of received timecode).
    static juce::int64 exactTimeOf (std::uint32_t millisecondCounter, bool incoming) noexcept
    {
        return (juce::int64) millisecondCounter * 10 + (incoming ? 5 : 0);
    }
};
