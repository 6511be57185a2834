#include "LtcSender.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/CodecLog.h"
#include "codecs/ltc/AudioDeviceNames.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"

namespace
{
// Half of full scale on the device.
constexpr float outputLevel = 0.5f;
// A new frame is rendered once fewer samples than this wait, so the device
// never runs dry between two frames.
constexpr int queueLowWater = 250;
constexpr int halfBitsPerFrame = 160;
constexpr int bitsPerFrame = 80;
constexpr int dropFrameBit = 10;
// Transmission order: bits 64 and 65 are 0, 66-77 are 1, 78 is 0, 79 is 1.
constexpr int syncWordStart = 64;
constexpr std::array<int, 16> syncWord { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
// No real device runs this slowly; below it a frame would not even hold one
// sample per half-bit.
constexpr double slowestSampleRate = 8000.0;
// The slowest rate the encoder renders, for sizing the queue up front.
constexpr double slowestFrameRate = 24.0;
// Keeps a runaway relocation far enough from the int limits that counting on
// from it cannot overflow.
constexpr double counterLimit = 1 << 30;
constexpr int postedFramePollMs = 10;
// A frame's runs are written in whole groups of four samples: the last may
// reach three samples past the frame.
constexpr int runOverrun = 3;

struct BcdField
{
    int firstUnitBit;
    int firstTensBit;
    int tensBits;
};

// In the order of `label`: seconds, frames, minutes, hours.
constexpr std::array<BcdField, 4> labelFields { {
    { 16, 24, 3 },
    { 0, 8, 2 },
    { 32, 40, 3 },
    { 48, 56, 2 },
} };

int truncateCounter (double value) noexcept
{
    return (int) std::clamp (value, -counterLimit, counterLimit);
}
} // namespace

LtcSender::LtcSender()
    : constructionTimeMs (TimeSource::millisecondCounter())
{
    juce::Logger::writeToLog ("func_2101");

    for (int digit = 0; digit < 10; ++digit)
        for (int bit = 0; bit < 4; ++bit)
            bcdTable[(size_t) digit][(size_t) bit] = (digit >> bit) & 1;

    for (size_t i = 0; i < syncWord.size(); ++i)
        frameBits[syncWordStart + i] = syncWord[i];
}

LtcSender::~LtcSender()
{
    stopTimer();
}

void LtcSender::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    activeOutputNames.clear();
    sampleRate = 0.0;

    if (device != nullptr)
    {
        activeOutputNames = AudioDeviceNames::activeChannelNames (*device, false);
        sampleRate = device->getCurrentSampleRate();
    }

    // Room for the low-water mark, the longest leading silence and the longest
    // frame, so that the audio thread never has to grow the queue.
    const auto longestFrame = (size_t) std::ceil (std::max (sampleRate, 0.0) / slowestFrameRate) + 2;
    queue.resize (std::max ((size_t) queueEnd, (size_t) queueLowWater + 2 * longestFrame) + runOverrun);

    // Frames come only from a device; until one starts there is nothing to collect.
    if (! isTimerRunning())
        startTimer (postedFramePollMs);
}

void LtcSender::audioDeviceStopped()
{
}

void LtcSender::audioDeviceIOCallbackWithContext (const float* const*,
                                                  int,
                                                  float* const* outputChannelData,
                                                  int numOutputChannels,
                                                  int numSamples,
                                                  const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    const int channel = outputChannel.load();

    if (channel < 0 || channel >= numOutputChannels)
        return;

    // Read once per block, so that a frame never mixes two rates.
    blockFps = fps.load();

    if (sampleRate < slowestSampleRate || blockFps <= 0)
        return;

    float* const output = outputChannelData[channel];

    int i = 0;

    while (i < numSamples)
    {
        int run = numSamples - i;

        if (running.load())
        {
            // Taking the flag before reading the fields means that a relocation
            // landing while this one is applied sets it again for the next check.
            // The plain load first keeps the read-modify-write off the common path.
            if (resync.load() && resync.exchange (false))
                resyncToStartTime();

            if (queuedSamples() < queueLowWater)
            {
                ++renderCounter;
                addFrame();
            }

            // No frame is due before the queue falls below the low-water mark,
            // so the samples until then go out in one run.
            run = std::min (run, std::max (1, queuedSamples() - queueLowWater + 1));
        }
        else
        {
            emptyQueue();
        }

        const int fromQueue = std::min (run, queuedSamples());

        if (output != nullptr)
            std::copy_n (queue.data() + queueHead, fromQueue, output + i);

        queueHead += fromQueue;
        i += run;
    }
}

void LtcSender::resyncToStartTime()
{
    const int nominal = blockFps;
    const double late = (double) (TimeSource::wallClockMs() - startTimeMs.load()) * 0.001;
    const double x = nominal * late;
    const double framesAhead = std::ceil (x);

    // A start already due or late skips to the next frame boundary and pads
    // up to it; one due in the future waits in silence for its instant.
    renderCounter = truncateCounter (frameCounter.load() + framesAhead);
    leadMs.store ((int) (leadMs.load() + (framesAhead - x) / nominal * 1000.0));

    emptyQueue();
    appendToQueue (0.0f, (int) (leadMs.load() / 1000.0 * sampleRate));
    addFrame();

    leadMs.store (0);
}

void LtcSender::addFrame()
{
    const bool drop = dropFrame.load();
    const int nominal = blockFps;

    if (drop)
        renderCounter = skipDroppedLabels (renderCounter);

    const double samplesPerFrame = sampleRate / framePeriodRate ({ nominal, drop });
    const double t = std::floor (samplesPerFrame);
    const double u = samplesPerFrame - t;
    const double k = framesRendered;

    // Alternating t and t + 1 samples keeps the long-run average exact, so
    // the output never drifts from the device's sample clock.
    samplesThisFrame = (int) t + (int) (std::floor (k * u) - std::floor ((k - 1.0) * u));
    ++framesRendered;

    // A frame before 00:00:00.00 is due but has no label: it takes its place
    // in time as silence, so that frame 0 starts exactly when it is due.
    if (renderCounter < 0)
    {
        appendToQueue (0.0f, samplesThisFrame);
        return;
    }

    encodedCount = renderCounter < 1 ? 0 : renderCounter;
    const auto timecode = splitFrameCount (encodedCount, nominal);
    label = { timecode.seconds, timecode.frames, timecode.minutes, timecode.hours };

    const double f = timecode.frames;
    patternLength = std::round (f * samplesPerFrame) - std::floor (f * samplesPerFrame) + t;

    for (size_t field = 0; field < labelFields.size(); ++field)
    {
        const auto& bits = labelFields[field];
        const int value = label[field];

        for (int bit = 0; bit < 4; ++bit)
            frameBits[(size_t) (bits.firstUnitBit + bit)] = bcdTable[(size_t) (value % 10)][(size_t) bit];

        for (int bit = 0; bit < bits.tensBits; ++bit)
            frameBits[(size_t) (bits.firstTensBit + bit)] = ((value / 10) >> bit) & 1;
    }

    frameBits[dropFrameBit] = drop ? 1 : 0;

    for (size_t bit = 0; bit < bitsPerFrame; ++bit)
    {
        const int first = -lastLevel;
        const int second = frameBits[bit] != 0 ? -first : first;
        lastLevel = second;
        halfBitLevels[2 * bit] = first;
        halfBitLevels[2 * bit + 1] = second;
    }

    const int lead = leadMs.load();
    postedFrames.post ({ TimeSource::wallClockMs() + (lead >= 1 ? lead : 0),
                         TimeSource::millisecondCounter(),
                         lead,
                         timecode,
                         nominal,
                         drop });

    // Sample i carries half-bit min (159, trunc (i * 160 / patternLength)).
    // patternLength is a whole number, so half-bit h starts exactly at
    // ceil (h * patternLength / 160) and each half-bit is filled as one run;
    // samples past the pattern repeat the last half-bit.
    const int pattern = (int) patternLength;
    const auto startOf = [&] (int halfBit)
    { return std::min (samplesThisFrame, (halfBit * pattern + halfBitsPerFrame - 1) / halfBitsPerFrame); };

    // The runs are short (9 to 25 samples), so each is written four samples
    // at a time from its start; what a run writes past its end the next run
    // overwrites, and the queue keeps room for the last one's overrun.
    float* const frame = reserveInQueue (samplesThisFrame);

    for (int halfBit = 0, begin = 0; halfBit < halfBitsPerFrame; ++halfBit)
    {
        const int end = std::max (begin, halfBit == halfBitsPerFrame - 1 ? samplesThisFrame : startOf (halfBit + 1));
        const float level = (float) halfBitLevels[(size_t) halfBit] * outputLevel;
#if defined(__SSE2__)
        const __m128 four = _mm_set1_ps (level);
        for (int i = begin; i < end; i += 4)
            _mm_storeu_ps (frame + i, four);
#else
        std::fill (frame + begin, frame + end, level);
#endif
        begin = end;
    }
}

void LtcSender::compactQueue() noexcept
{
    if (queueHead > 0)
    {
        std::copy (queue.begin() + queueHead, queue.begin() + queueEnd, queue.begin());
        queueEnd -= queueHead;
        queueHead = 0;
    }
}

void LtcSender::emptyQueue() noexcept
{
    queueHead = 0;
    queueEnd = 0;
}

float* LtcSender::reserveInQueue (int count)
{
    compactQueue();
    count = std::max (count, 0);

    // Sized at device start for the longest frame and lead; only a device
    // that never announced itself can get here with too little room.
    if ((size_t) (queueEnd + count + runOverrun) > queue.size())
        queue.resize ((size_t) (queueEnd + count + runOverrun));

    float* const start = queue.data() + queueEnd;
    queueEnd += count;
    return start;
}

void LtcSender::appendToQueue (float value, int count)
{
    float* const start = reserveInQueue (count);
    std::fill (start, queue.data() + queueEnd, value);
}

void LtcSender::timerCallback()
{
    handlePostedFrames();
}

void LtcSender::handlePostedFrames()
{
    postedFrames.collect ([this] (const PostedFrame& frame)
                          {
                              if (auto record = makeLogRecord (frame))
                                  stagingLogEntries.add (record.release());

                              std::unique_lock<std::mutex> lock (logLock, std::try_to_lock);

                              if (! lock.owns_lock())
                                  return;

                              for (auto* record : stagingLogEntries)
                                  sharedLogEntries.add (record);

                              stagingLogEntries.clear (false); });
}

std::unique_ptr<LogRecord> LtcSender::makeLogRecord (const PostedFrame& frame)
{
    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    if (top == nullptr)
        return nullptr;

    deviceLabel = AudioDeviceNames::currentDeviceName (top->getAudioDeviceManager(), false) + " - ";

    const int channel = outputChannel.load();
    const auto channelName = juce::isPositiveAndBelow (channel, (int) activeOutputNames.size())
                                 ? activeOutputNames[(size_t) channel]
                                 : juce::String();

    // The lead is the one of the frame itself: the frame goes out that much
    // after the instant it was rendered.
    return std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, false) + (juce::int64) frame.leadMs * 10,
                                        formatLogTime (frame.logInstantMs).c_str(),
                                        "Out",
                                        owner->getModuleName(),
                                        "SMPTE LTC",
                                        deviceLabel + channelName,
                                        formatTimecode (frame.label).c_str(),
                                        juce::String (frame.fps),
                                        formatDropFlag (frame.dropFrame));
}

void LtcSender::flushLog()
{
    handlePostedFrames();

    std::unique_lock<std::mutex> lock (logLock, std::try_to_lock);

    if (! lock.owns_lock())
        return;

    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    if (top == nullptr)
        return;

    CodecLog::offerPending (sharedLogEntries, *top);
}
