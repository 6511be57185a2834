#include "LtcReceiver.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "codecs/ltc/AudioDeviceNames.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"
#include "modules/NamedModule.h"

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
// Bits 64-79 (0011111111111101 as received) land in register bytes 8 and 9.
constexpr std::uint8_t syncByte8 = 0xFC;
constexpr std::uint8_t syncByte9 = 0xBF;
constexpr int dropFrameBit = 10;

// Below this a measured rate is no real rate: the log shows "-".
constexpr int slowestLoggedRate = 24;

// Counters stop here rather than overflow after half a day of silence.
constexpr int counterCeiling = INT_MAX;

constexpr int postedFramePollMs = 10;
} // namespace

LtcReceiver::LtcReceiver()
{
    startTimer (postedFramePollMs);
}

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
    }

    const double r = sampleRate / referenceSampleRate;
    shortMin = (int) (shortMinAtReference * r);
    shortMax = (int) (shortMaxAtReference * r);
    longMin = (int) (longMinAtReference * r);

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

    if (juce::isPositiveAndBelow (channel, numInputChannels))
    {
        const float* const input = inputChannelData[channel];

        for (int i = 0; i < numSamples; ++i)
            processSample (input != nullptr ? input[i] : 0.0f);
    }

    for (int i = 0; i < numOutputChannels; ++i)
        if (outputChannelData[i] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
}

void LtcReceiver::processSample (float sample) noexcept
{
    if (samplesSinceFrame < counterCeiling)
        ++samplesSinceFrame;

    const double x = inputGain * sample;

    if (samplesSinceCrossing < counterCeiling)
        ++samplesSinceCrossing;

    const int n = samplesSinceCrossing;

    // A run whose peak stayed inside the gate was a glitch, not a half-cycle:
    // its crossing is ignored and the count runs on through it.
    if (x > 0.0)
    {
        if (negativePeak < -crossingPeak)
            classifyHalfCycle (n);

        negativePeak = 0.0;
        positivePeak = std::max (positivePeak, x);
    }
    else if (x < 0.0)
    {
        if (positivePeak > crossingPeak)
            classifyHalfCycle (n);

        positivePeak = 0.0;
        negativePeak = std::min (negativePeak, x);
    }
}

void LtcReceiver::classifyHalfCycle (int n) noexcept
{
    // A long half-cycle leaves a waiting short one waiting: the next short
    // half-cycle still completes the 1.
    if (shortMin < n && n < shortMax)
    {
        if (halfBitPending)
        {
            halfBitPending = false;
            addBit (1);
        }
        else
        {
            halfBitPending = true;
        }
    }
    else if (n > longMin)
    {
        addBit (0);
    }

    samplesSinceCrossing = 0;
}

void LtcReceiver::addBit (unsigned char bit) noexcept
{
    for (size_t i = 0; i + 1 < shiftRegister.size(); ++i)
        shiftRegister[i] = (std::uint8_t) ((shiftRegister[i] >> 1) | ((shiftRegister[i + 1] & 1u) << 7));

    shiftRegister[9] = (std::uint8_t) ((shiftRegister[9] >> 1) | ((bit & 1u) << 7));

    if (bitsSinceFrame < bitsPerFrame)
        ++bitsSinceFrame;

    // Only frames played forward match; a sync word that follows the last
    // frame by fewer than 80 bits is a bit error, not a frame.
    if (shiftRegister[8] != syncByte8 || shiftRegister[9] != syncByte9 || bitsSinceFrame < bitsPerFrame)
        return;

    const int measuredFps = (int) std::lround (sampleRate / samplesSinceFrame);
    samplesSinceFrame = 0;
    bitsSinceFrame = 0;

    // No digit is range-checked: a corrupted frame may publish any value the fields can hold.
    const auto digits = [this] (int unitBit, int tensBit, int tensBits)
    { return (std::uint8_t) (registerField (tensBit, tensBits) * 10 + registerField (unitBit, 4)); };

    decoded = { digits (0, 8, 2), digits (16, 24, 3), digits (32, 40, 3), digits (48, 56, 2) };
    const bool drop = registerBit (dropFrameBit);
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

    // Posted before the flag is raised: whoever reads the frame through the
    // flag finds its record already posted.
    postedFrames.post ({ TimeSource::wallClockMs(), now, label, measuredFps, drop, channelNameIndex });
    newFrame.store (true);

    shiftRegister.fill (0);
}

bool LtcReceiver::registerBit (int n) const noexcept
{
    return ((shiftRegister[(size_t) (n / 8)] >> (n % 8)) & 1) != 0;
}

int LtcReceiver::registerField (int firstBit, int bitCount) const noexcept
{
    int value = 0;

    for (int bit = 0; bit < bitCount; ++bit)
        value |= (registerBit (firstBit + bit) ? 1 : 0) << bit;

    return value;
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
    auto* top = findParentComponentOfClass<LogHost>();
    auto* module = findParentComponentOfClass<ReceiverModule>();

    if (top == nullptr || module == nullptr)
        return nullptr;

    deviceLabel = AudioDeviceNames::currentDeviceName (top->getAudioDeviceManager(), true) + " - ";

    const auto channelName = juce::isPositiveAndBelow (frame.channelNameIndex, (int) activeInputNames.size())
                                 ? activeInputNames[(size_t) frame.channelNameIndex]
                                 : juce::String();

    return std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, true),
                                        formatLogTime (frame.wallClockMs).c_str(),
                                        "In",
                                        module->getModuleName(),
                                        "SMPTE LTC",
                                        deviceLabel + channelName,
                                        formatTimecode (frame.label).c_str(),
                                        frame.fps < slowestLoggedRate ? juce::String ("-") : juce::String (frame.fps),
                                        formatDropFlag (frame.dropFrame));
}
