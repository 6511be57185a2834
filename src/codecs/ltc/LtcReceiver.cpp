#include "LtcReceiver.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/ltc/AudioDeviceNames.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"

namespace
{
// Applied before every comparison, so the crossing gate of 0.15 is 0.015 of full scale.
constexpr double inputGain = 10.0;
constexpr double crossingPeak = 0.15;

// Half-cycle thresholds in samples at 48 kHz, scaled with the sample rate: a
// bit lasts 20 samples at 30 fps and 25 at 24 fps, a 1 being two half-cycles.
constexpr double referenceSampleRate = 48000.0;
constexpr double shortMinAtReference = 5.0;
constexpr double shortMaxAtReference = 16.0;
constexpr double longMinAtReference = 17.0;

constexpr int bitsPerFrame = 80;
// Bits 64-79 (0011111111111101 as received) as they stand in the register's top 16 bits.
constexpr std::uint32_t syncWord = 0xBFFC;
constexpr int dropFrameBit = 10;

// Below this a measured rate is no real rate: the log shows "-".
constexpr int slowestLoggedRate = 24;

// Lengths stop here rather than overflow after half a day of silence.
constexpr std::int64_t counterCeiling = INT_MAX;

constexpr int postedFramePollMs = 10;

// The smallest sample whose scaled value passes the gate: a sample s passes
// (positive side) exactly when s >= gateSample, and on the negative side when
// -s >= gateSample, with the same rounding as the scaled comparison.
float firstSampleThroughGate() noexcept
{
    float s = (float) (crossingPeak / inputGain);

    while (inputGain * (double) s > crossingPeak)
        s = std::nextafter (s, 0.0f);

    while (! (inputGain * (double) s > crossingPeak))
        s = std::nextafter (s, 1.0f);

    return s;
}

const float gateSample = firstSampleThroughGate();

// Within a half-cycle nothing happens until its end, so the samples up to the
// next one that matters are skipped in bulk. Each returns the index of the
// first sample that matters, or count. NaN never matters, as it never compares.
template <typename Matters>
int scalarScan (const float* x, int from, int count, Matters matters) noexcept
{
    int i = from;
    while (i < count && ! matters (x[i]))
        ++i;
    return i;
}

#if defined(__SSE2__)
template <typename VectorMatters, typename Matters>
int scan (const float* x, int count, VectorMatters vectorMatters, Matters matters) noexcept
{
    int i = 0;

    for (; i + 4 <= count; i += 4)
        if (const int mask = _mm_movemask_ps (vectorMatters (_mm_loadu_ps (x + i))); mask != 0)
            return i + __builtin_ctz ((unsigned) mask);

    return scalarScan (x, i, count, matters);
}

// A negative sample ends a positive run.
int nextNegative (const float* x, int count) noexcept
{
    return scan (
        x, count, [] (__m128 v)
        { return _mm_cmplt_ps (v, _mm_setzero_ps()); },
        [] (float s)
        { return s < 0.0f; });
}

int nextPositive (const float* x, int count) noexcept
{
    return scan (
        x, count, [] (__m128 v)
        { return _mm_cmpgt_ps (v, _mm_setzero_ps()); },
        [] (float s)
        { return s > 0.0f; });
}

// A sample through the gate on either side arms a run.
int nextThroughGate (const float* x, int count) noexcept
{
    const __m128 gate = _mm_set1_ps (gateSample);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    return scan (
        x, count, [&] (__m128 v)
        { return _mm_cmpge_ps (_mm_and_ps (v, magnitude), gate); },
        [] (float s)
        { return std::abs (s) >= gateSample; });
}
#else
int nextNegative (const float* x, int count) noexcept
{
    return scalarScan (x, 0, count, [] (float s)
                       { return s < 0.0f; });
}

int nextPositive (const float* x, int count) noexcept
{
    return scalarScan (x, 0, count, [] (float s)
                       { return s > 0.0f; });
}

int nextThroughGate (const float* x, int count) noexcept
{
    return scalarScan (x, 0, count, [] (float s)
                       { return std::abs (s) >= gateSample; });
}
#endif
} // namespace

LtcReceiver::LtcReceiver() = default;

LtcReceiver::~LtcReceiver()
{
    stopTimer();
}

void LtcReceiver::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    juce::Logger::writeToLog ("func_1001");

    activeInputNames.clear();
    sampleRate = 0.0;

    if (device != nullptr)
    {
        activeInputNames = AudioDeviceNames::activeChannelNames (*device, true);
        sampleRate = device->getCurrentSampleRate();
        inputLatencyMs = sampleRate > 0.0 ? device->getInputLatencyInSamples() * 1000.0 / sampleRate : 0.0;
    }
    // A started device hands its samples on a clock of its own.
    inputClock = {};

    const double r = sampleRate / referenceSampleRate;
    shortMin = (int) (shortMinAtReference * r);
    shortMax = (int) (shortMaxAtReference * r);
    longMin = (int) (longMinAtReference * r);

    // Frames come only from a device; until one starts there is nothing to collect.
    if (! isTimerRunning())
        startTimer (postedFramePollMs);

    juce::Logger::writeToLog ("func_1002");
}

void LtcReceiver::audioDeviceStopped()
{
}

void LtcReceiver::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                    int numInputChannels,
                                                    float* const* outputChannelData,
                                                    int numOutputChannels,
                                                    int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    const int channel = inputChannel.load();

    if (juce::isPositiveAndBelow (channel, (int) activeInputNames.size()))
        channelNameIndex = channel;

    if (juce::isPositiveAndBelow (channel, numInputChannels) && numSamples > 0)
    {
        // The block's last sample has just been captured (give or take the
        // device's latency): that is what maps samples onto the program's clock.
        const auto blockEnd = samplesDecoded + numSamples;
        const auto now = TimeSource::highResolutionMs();
        if (inputClock.isRunning())
            inputClock.update (blockEnd, now);
        else if (sampleRate > 0.0)
            inputClock.reset (blockEnd, now, sampleRate);

        // A missing channel buffer is silence: it ends no half-cycle and arms no run.
        if (const float* const input = inputChannelData[channel]; input != nullptr)
            decodeBlock (input, numSamples);

        samplesDecoded += numSamples;
    }

    for (int i = 0; i < numOutputChannels; ++i)
        if (outputChannelData[i] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
}

void LtcReceiver::decodeBlock (const float* input, int numSamples) noexcept
{
    // A run ends at the first sample of the other sign, after which the new
    // run is armed at once if that sample passes the gate. A run that never
    // passed the gate was a glitch: its end is no crossing, and the half-cycle
    // around it runs on.
    for (int i = 0; i < numSamples; ++i)
    {
        const float* const rest = input + i;
        const int left = numSamples - i;

        switch (armed)
        {
            case Armed::positive:
                i += nextNegative (rest, left);
                if (i < numSamples)
                {
                    classifyHalfCycle (samplesDecoded + i);
                    armed = -input[i] >= gateSample ? Armed::negative : Armed::none;
                }
                break;

            case Armed::negative:
                i += nextPositive (rest, left);
                if (i < numSamples)
                {
                    classifyHalfCycle (samplesDecoded + i);
                    armed = input[i] >= gateSample ? Armed::positive : Armed::none;
                }
                break;

            case Armed::none:
                i += nextThroughGate (rest, left);
                if (i < numSamples)
                    armed = input[i] > 0.0f ? Armed::positive : Armed::negative;
                break;
        }
    }
}

void LtcReceiver::classifyHalfCycle (std::int64_t at) noexcept
{
    // n counts from the first sample of the previous polarity to the first of the new one.
    const int n = (int) std::min (counterCeiling, at - lastCrossingAt);
    lastCrossingAt = at;

    // A long half-cycle leaves a waiting short one waiting: the next short
    // half-cycle still completes the 1.
    if (shortMin < n && n < shortMax)
    {
        if (halfBitPending)
        {
            halfBitPending = false;
            addBit (1, at);
        }
        else
        {
            halfBitPending = true;
        }
    }
    else if (n > longMin)
    {
        addBit (0, at);
    }
}

void LtcReceiver::addBit (unsigned char bit, std::int64_t at) noexcept
{
    lowBits = (lowBits >> 1) | ((std::uint64_t) (syncBits & 1u) << 63);
    syncBits = (syncBits >> 1) | ((std::uint32_t) (bit & 1u) << 15);

    if (bitsSinceFrame < bitsPerFrame)
        ++bitsSinceFrame;

    // Only frames played forward match; a sync word that follows the last
    // frame by fewer than 80 bits is a bit error, not a frame.
    if (syncBits != syncWord || bitsSinceFrame < bitsPerFrame)
        return;

    const int samplesSinceFrame = (int) std::min (counterCeiling, at - lastFrameAt);
    // The frame just decoded began on the crossing that ended the one before.
    const auto beganAt = at - samplesSinceFrame;
    lastFrameAt = at;
    const int measuredFps = (int) std::lround (sampleRate / samplesSinceFrame);
    bitsSinceFrame = 0;

    // No digit is range-checked: a corrupted frame may publish any value the fields can hold.
    const auto field = [this] (int firstBit, int bitCount)
    { return (int) ((lowBits >> firstBit) & ((1u << bitCount) - 1u)); };
    const auto digits = [&field] (int unitBit, int tensBit, int tensBits)
    { return (std::uint8_t) (field (tensBit, tensBits) * 10 + field (unitBit, 4)); };

    decoded = { digits (0, 8, 2), digits (16, 24, 3), digits (32, 40, 3), digits (48, 56, 2) };
    const bool drop = field (dropFrameBit, 1) != 0;
    const Timecode label { decoded[3], decoded[2], decoded[1], decoded[0] };
    const auto now = TimeSource::millisecondCounter();

    fps.store (measuredFps);
    dropFrame.store (drop);

    // Any other measured rate (the first frame after silence) keeps the previous position.
    if (measuredFps == 24 || measuredFps == 25 || measuredFps == 30)
    {
        frameCount.store (frameCountOf (label, measuredFps));
        positionMs.store (millisecondsOf (label, { measuredFps, measuredFps == 30 && drop }));
    }

    lastFrameTime.store (now);
    frameBeganMs.store (inputClock.isRunning() ? inputClock.instantOf ((double) beganAt) - inputLatencyMs : -1.0);

    // Posted before the flag is raised: whoever reads the frame through the
    // flag finds its record already posted.
    postedFrames.post ({ TimeSource::wallClockMs(), now, label, measuredFps, drop, channelNameIndex });
    newFrame.store (true);

    lowBits = 0;
    syncBits = 0;
}

void LtcReceiver::timerCallback()
{
    handlePostedFrames();
}

void LtcReceiver::handlePostedFrames()
{
    postedFrames.collect ([this] (const PostedFrame& frame)
                          {
                              if (auto record = makeLogRecord (frame))
                                  pendingLogEntries.add (record.release()); });
}

std::unique_ptr<LogRecord> LtcReceiver::makeLogRecord (const PostedFrame& frame)
{
    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    if (top == nullptr)
        return nullptr;

    deviceLabel = AudioDeviceNames::currentDeviceName (top->getAudioDeviceManager(), true) + " - ";

    const auto channelName = juce::isPositiveAndBelow (frame.channelNameIndex, (int) activeInputNames.size())
                                 ? activeInputNames[(size_t) frame.channelNameIndex]
                                 : juce::String();

    return std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, true),
                                        formatLogTime (frame.wallClockMs).c_str(),
                                        "In",
                                        owner->getModuleName(),
                                        "SMPTE LTC",
                                        deviceLabel + channelName,
                                        formatTimecode (frame.label).c_str(),
                                        frame.fps < slowestLoggedRate ? juce::String ("-") : juce::String (frame.fps),
                                        formatDropFlag (frame.dropFrame));
}
