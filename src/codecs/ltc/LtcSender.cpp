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
// Keeps a runaway placement far enough from the int limits that counting on
// from it cannot overflow.
constexpr double counterLimit = 1 << 30;
// Without a schedule the signal stays silent in runs of this many samples.
constexpr int idleRun = 64;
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

std::int64_t wholeFrames (double value) noexcept
{
    return (std::int64_t) std::clamp (value, -counterLimit, counterLimit);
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
    // A started device counts its samples from zero on a clock of its own.
    deviceClock = {};
    blockPosition = 0;
    inStream = false;
    emptyQueue();

    activeOutputNames.clear();
    sampleRate = 0.0;

    if (device != nullptr)
    {
        activeOutputNames = AudioDeviceNames::activeChannelNames (*device, false);
        sampleRate = device->getCurrentSampleRate();
        outputLatencyMs = sampleRate > 0.0 ? device->getOutputLatencyInSamples() * 1000.0 / sampleRate : 0.0;
    }

    // Room for the low-water mark, the longest leading silence and the longest
    // stretched frame, so that the audio thread never has to grow the queue.
    const auto longest = (size_t) std::ceil (std::max (sampleRate, 0.0) / slowestFrameRate * (1.0 + longestFrame)) + 2;
    queue.resize (std::max ((size_t) queueEnd, (size_t) queueLowWater + 2 * longest) + runOverrun);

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

    // Read once per block, so that a frame never mixes two rates.
    blockFps = fps.load();

    if (sampleRate < slowestSampleRate || blockFps <= 0)
        return;

    // The device's sample clock against the program's, from when each block
    // is asked for: kept even while nothing is heard, so a signal that comes
    // back lands on its edges at once.
    const auto now = TimeSource::highResolutionMs();
    if (deviceClock.isRunning())
        deviceClock.update (blockPosition, now);
    else
        deviceClock.reset (blockPosition, now, sampleRate);

    const int channel = outputChannel.load();

    if (channel < 0 || channel >= numOutputChannels)
    {
        // Nothing is rendered; time goes on, and the signal starts again from
        // silence on the frame due when the channel is back.
        blockPosition += numSamples;
        emptyQueue();
        inStream = false;
        return;
    }

    float* const output = outputChannelData[channel];

    const auto* frames = schedule.load();

    int i = 0;

    while (i < numSamples)
    {
        int run = numSamples - i;

        if (running.load() && frames != nullptr)
        {
            if (queuedSamples() < queueLowWater)
                addFrame (*frames, blockPosition + i + queuedSamples());

            // No frame is due before the queue falls below the low-water mark,
            // so the samples until then go out in one run.
            run = std::min (run, std::max (1, queuedSamples() - queueLowWater + 1));
        }
        else
        {
            emptyQueue();
            inStream = false;
        }

        const int fromQueue = std::min (run, queuedSamples());

        if (output != nullptr)
            std::copy_n (queue.data() + queueHead, fromQueue, output + i);

        queueHead += fromQueue;
        i += run;
    }

    blockPosition += numSamples;
}

double LtcSender::edgeOf (std::int64_t index) const noexcept
{
    // The sample played at the instant the frame begins. An edge half-way
    // between two samples goes to the later one whatever the rounding of
    // the clock arithmetic, so that frames of a fractional length alternate.
    return deviceClock.positionAt (cursor.placement().beginsAtMs (index) - outputLatencyMs) + 1e-6;
}

void LtcSender::addFrame (const FrameSchedule& frames, std::int64_t queueEndPosition)
{
    const auto queuedAtCall = queuedSamples();
    const auto refreshed = cursor.refresh (frames);
    if (! cursor.hasPlacement())
    {
        appendToQueue (0.0f, idleRun);
        return;
    }

    const auto frameSamples = cursor.periodMs() / 1000.0 * deviceClock.sampleRate();
    const auto position = (double) queueEndPosition;
    auto index = cursor.frameIndex();

    if (! inStream)
    {
        // From silence: the first frame starts on its own edge. Whole frames
        // before that edge go out with the labels before it, and a start
        // already under way skips to the next edge, so the silence before
        // the first frame is always shorter than a frame.
        // (A millionth of a frame of slack keeps an edge that is due exactly
        // on a boundary from falling to either side by rounding.)
        const auto ahead = (edgeOf (index) - position) / frameSamples;
        index += ahead >= 0.0 ? -wholeFrames (std::floor (ahead + 1e-6))
                              : wholeFrames (std::ceil (-ahead - 1e-6));
        const auto silence = std::max<std::int64_t> (0, std::llround (edgeOf (index)) - queueEndPosition);
        appendToQueue (0.0f, (int) std::min<std::int64_t> (silence, (std::int64_t) std::ceil (frameSamples)));
    }
    else if (refreshed == FrameSchedule::Cursor::Refresh::placed)
    {
        // A new placement while the signal runs: the label whose edge lies
        // nearest the running signal's next edge starts there, so the
        // waveform goes on without a break and moves onto the new grid
        // within a few frames.
        index += wholeFrames (std::round ((position - edgeOf (index)) / frameSamples));
    }
    else
    {
        // The next label, even when the signal is off its schedule: a device
        // that lost samples, or a sample clock whose mapping stepped, leaves
        // the edges behind or ahead, and the frames below are squeezed or
        // stretched within the reader's bounds until they are back on it, so
        // no label is lost or sent twice. Only a signal off by more frames
        // than are worth catching up re-joins the schedule at the label due.
        const auto off = (position - edgeOf (index)) / frameSamples;
        if (std::abs (off) > FrameSchedule::maximumCatchUpFrames)
        {
            const auto rejoined = wholeFrames (std::round (off));
            rejoins.note (lastRenderedCounter, cursor.placement().counterAt (index + rejoined));
            index += rejoined;
        }
    }

    cursor.advance (index - cursor.frameIndex());

    // The frame ends where the next label's edge falls, within the bounds a
    // reader follows; the next frame starts where this one ends.
    const auto frameBegin = queueEndPosition + (queuedSamples() - queuedAtCall);
    const auto length = std::clamp<std::int64_t> (std::llround (edgeOf (index + 1)) - frameBegin,
                                                  (std::int64_t) std::ceil (shortestFrame * frameSamples),
                                                  (std::int64_t) std::floor (longestFrame * frameSamples));

    lastRenderedCounter = cursor.counter();
    renderFrame (lastRenderedCounter, cursor.dropFrame(), (int) length, deviceClock.instantOf ((double) frameBegin) + outputLatencyMs);
    cursor.advance();
    inStream = true;
}

void LtcSender::renderFrame (int counter, bool drop, int length, double playsAtMs)
{
    const int nominal = blockFps;

    // A frame before 00:00:00.00 is due but has no label: it takes its place
    // in time as silence, so that frame 0 starts exactly when it is due.
    if (counter < 0)
    {
        appendToQueue (0.0f, length);
        return;
    }

    const auto timecode = splitFrameCount (counter, nominal);
    label = { timecode.seconds, timecode.frames, timecode.minutes, timecode.hours };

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

    // The frame goes out that much after the instant it is rendered.
    const auto lead = (int) std::clamp (std::round (playsAtMs - TimeSource::highResolutionMs()), 0.0, 1000.0);
    postedFrames.post ({ TimeSource::wallClockMs() + lead,
                         TimeSource::millisecondCounter(),
                         lead,
                         timecode,
                         nominal,
                         drop });

    // Half-bit h starts exactly at ceil (h * length / 160), so the frame's
    // samples spread over its half-bits as evenly as whole samples allow,
    // and each half-bit is filled as one run.
    const auto startOf = [length] (int halfBit)
    { return (halfBit * length + halfBitsPerFrame - 1) / halfBitsPerFrame; };

    // The runs are short (9 to 25 samples), so each is written four samples
    // at a time from its start; what a run writes past its end the next run
    // overwrites, and the queue keeps room for the last one's overrun.
    float* const frame = reserveInQueue (length);

    for (int halfBit = 0, begin = 0; halfBit < halfBitsPerFrame; ++halfBit)
    {
        const int end = std::max (begin, halfBit == halfBitsPerFrame - 1 ? length : startOf (halfBit + 1));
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
