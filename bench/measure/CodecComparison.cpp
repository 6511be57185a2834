#include "Measure.h"

#include <ltc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "codecs/ltc/LtcReceiver.h"
#include "codecs/ltc/LtcSender.h"
#include "core/FrameSchedule.h"
#include "core/TimeSource.h"
#include "support/FakeAudioDevice.h"

// The LTC codecs against libltc on the same job in one process: ten seconds
// of continuous audio rendered and decoded in the blocks a device delivers.
// Each figure is the median CPU time of several runs, the runs of the two
// sides interleaved so that a change in the machine's load hits both.
namespace
{
constexpr double secondsOfAudio = 10.0;
constexpr int runs = 9;
// The mailboxes of the codecs hold 256 frames; the message thread's share of
// the work (emptying them) is left out of the figures, as it is off the audio thread.
constexpr int blocksPerDrain = 64;

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e3 + (double) t.tv_nsec * 1e-6;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

struct Job
{
    double sampleRate;
    FrameRate rate;
    int blockSize;
};

const char* rateName (FrameRate rate)
{
    return rate.dropFrame ? "29.97DF" : "25";
}

int totalSamples (const Job& job)
{
    return (int) (secondsOfAudio * job.sampleRate) / job.blockSize * job.blockSize;
}

// The encoder renders on a frame schedule against the program's clock; here
// the clock moves on with the rendered audio, as it would with a device.
void startSender (LtcSender& sender, FrameSchedule& frames, FakeAudioDevice& device, FrameRate rate)
{
    sender.audioDeviceAboutToStart (&device);
    frames.publish (0, TimeSource::highResolutionMs(), 1000.0 / framePeriodRate (rate), rate.dropFrame, false);
    sender.setSchedule (&frames);
    sender.fps = rate.fps;
    sender.running = true;
}

// Ten seconds in device blocks, after a second that is not counted (a
// device's callback runs warm: its buffers are in memory and in the cache);
// also returns the audio of the ten seconds.
double mirevoEncode (const Job& job, std::vector<float>* audio)
{
    TimeSource::TestClock clock;
    FakeAudioDevice device ("Measure", job.sampleRate);
    FrameSchedule frames;
    LtcSender sender;
    startSender (sender, frames, device, job.rate);
    const auto blockMs = job.blockSize * 1000.0 / job.sampleRate;

    const int total = totalSamples (job);
    std::vector<float> left ((size_t) job.blockSize), right ((size_t) job.blockSize);
    float* outputs[] = { left.data(), right.data() };

    for (int done = 0; done < (int) job.sampleRate; done += job.blockSize)
    {
        sender.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, job.blockSize, {});
        clock.advance (blockMs);
    }
    sender.handlePostedFrames();

    if (audio != nullptr)
        audio->clear();

    double cpu = 0.0;

    for (int done = 0; done < total;)
    {
        const double begin = threadCpuMs();

        for (int b = 0; b < blocksPerDrain && done < total; ++b, done += job.blockSize)
        {
            sender.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, job.blockSize, {});
            clock.advance (blockMs);

            if (audio != nullptr)
                audio->insert (audio->end(), left.begin(), left.end());
        }

        cpu += threadCpuMs() - begin;
        sender.handlePostedFrames();
    }

    return cpu;
}

// libltc renders whole frames; they are handed out in the same blocks, as
// floats at the same level, which is what a device callback built on it would
// do. The same second first, not counted.
double libltcEncode (const Job& job)
{
    std::unique_ptr<LTCEncoder, decltype (&ltc_encoder_free)> encoder (
        ltc_encoder_create (job.sampleRate, framePeriodRate (job.rate), job.rate.fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0),
        &ltc_encoder_free);
    ltc_encoder_set_filter (encoder.get(), 0);

    const int total = totalSamples (job);
    std::vector<float> pending;
    pending.reserve ((size_t) (job.sampleRate / 20.0) + (size_t) job.blockSize);
    size_t head = 0;
    std::vector<float> left ((size_t) job.blockSize), right ((size_t) job.blockSize);
    const int warm = (int) job.sampleRate / job.blockSize * job.blockSize;
    double begin = threadCpuMs();

    for (int done = -warm; done < total; done += job.blockSize)
    {
        if (done == 0)
            begin = threadCpuMs();

        if (pending.size() - head < (size_t) job.blockSize)
        {
            // What is left moves to the front once a frame, not once a block.
            pending.erase (pending.begin(), pending.begin() + (long) head);
            head = 0;

            while (pending.size() < (size_t) job.blockSize)
            {
                ltc_encoder_encode_frame (encoder.get());
                ltcsnd_sample_t* buffer = nullptr;
                const int count = ltc_encoder_get_bufferptr (encoder.get(), &buffer, 1);

                for (int i = 0; i < count; ++i)
                    pending.push_back (((float) buffer[i] - 128.0f) * (0.5f / 127.0f));

                ltc_encoder_inc_timecode (encoder.get());
            }
        }

        std::fill (right.begin(), right.end(), 0.0f);
        std::copy_n (pending.begin() + (long) head, job.blockSize, left.begin());
        head += (size_t) job.blockSize;
        asm volatile(""
                     :
                     : "r"(left.data()), "r"(right.data())
                     : "memory");
    }

    return threadCpuMs() - begin;
}

// The frame counts each decoder reports, in order.
double mirevoDecode (const Job& job, const std::vector<float>& audio, std::vector<int>& counts)
{
    FakeAudioDevice device ("Measure", job.sampleRate);
    LtcReceiver receiver;
    receiver.audioDeviceAboutToStart (&device);

    std::vector<float> left ((size_t) job.blockSize), right ((size_t) job.blockSize);
    float* outputs[] = { left.data(), right.data() };
    counts.clear();

    double cpu = 0.0;
    const int total = (int) audio.size();

    for (int done = 0; done < total;)
    {
        const double begin = threadCpuMs();

        for (int b = 0; b < blocksPerDrain && done < total; ++b, done += job.blockSize)
        {
            const float* inputs[] = { audio.data() + done };
            receiver.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, job.blockSize, {});

            // A block is shorter than a frame: at most one frame ends in it.
            if (receiver.newFrame.exchange (false) && receiver.fps.load() >= 24)
                counts.push_back (receiver.frameCount.load());
        }

        cpu += threadCpuMs() - begin;
        receiver.handlePostedFrames();
    }

    return cpu;
}

double libltcDecode (const Job& job, const std::vector<float>& audio, std::vector<int>& counts)
{
    std::unique_ptr<LTCDecoder, decltype (&ltc_decoder_free)> decoder (
        ltc_decoder_create ((int) (job.sampleRate / framePeriodRate (job.rate)), 32), &ltc_decoder_free);
    counts.clear();
    counts.reserve (400);

    const double begin = threadCpuMs();
    ltc_off_t position = 0;

    for (size_t done = 0; done < audio.size(); done += (size_t) job.blockSize)
    {
        ltc_decoder_write_float (decoder.get(), const_cast<float*> (audio.data() + done), (size_t) job.blockSize, position);
        position += job.blockSize;

        LTCFrameExt frame;
        while (ltc_decoder_read (decoder.get(), &frame) != 0)
        {
            SMPTETimecode t {};
            ltc_frame_to_time (&t, &frame.ltc, 0);
            counts.push_back (frameCountOf ({ t.hours, t.mins, t.secs, t.frame }, job.rate.fps));
        }
    }

    return threadCpuMs() - begin;
}

// Every frame after the first must be decoded, in order, by both. The first
// is left out: the audio may begin inside it, libltc loses the first frame
// after silence, and the Mirevo decoder cannot measure its rate yet.
bool sameFrames (std::vector<int> mirevo, std::vector<int> libltc, int expected, juce::String& why)
{
    for (auto* counts : { &mirevo, &libltc })
        if (! counts->empty())
            counts->erase (counts->begin());

    for (const auto* counts : { &mirevo, &libltc })
        for (size_t i = 1; i < counts->size(); ++i)
            if ((*counts)[i] != (*counts)[i - 1] + 1)
            {
                why = "frame " + juce::String ((*counts)[i - 1]) + " followed by " + juce::String ((*counts)[i]);
                return false;
            }

    if ((int) mirevo.size() < expected - 3 || (int) libltc.size() < expected - 3)
    {
        why = "decoded " + juce::String ((int) mirevo.size()) + " (Mirevo) and " + juce::String ((int) libltc.size()) + " (libltc) of " + juce::String (expected);
        return false;
    }

    // Over the stretch both decoded, each read every frame the other read.
    const std::set<int> m (mirevo.begin(), mirevo.end()), l (libltc.begin(), libltc.end());
    for (const auto& [these, other, name] : { std::tuple (&m, &l, "Mirevo"), std::tuple (&l, &m, "libltc") })
        for (const int frame : *these)
            if (frame >= *other->begin() && frame <= *other->rbegin() && other->count (frame) == 0)
            {
                why = juce::String (name) + " decoded frame " + juce::String (frame) + ", the other did not";
                return false;
            }

    return true;
}
} // namespace

bool compareCodecs()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // The codecs' trace lines would go to the terminal between the figures.
    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const juce::ScopeGuard restoreLogger { []
                                           { juce::Logger::setCurrentLogger (nullptr); } };

    std::printf ("LTC codecs against libltc, %g s of audio per run, median CPU of %d runs; load %s\n", secondsOfAudio, runs, loadAverage().toRawUTF8());
    std::printf ("%-7s %-8s %-6s | %9s %9s %6s | %9s %9s %6s | %s\n",
                 "rate", "fps", "block", "enc ms", "libltc", "ratio", "dec ms", "libltc", "ratio", "frames (Mirevo/libltc/expected)");

    bool allFrames = true;
    std::vector<double> encodeRatios, decodeRatios;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const FrameRate rate : { fps25, fps2997 })
            for (const int blockSize : { 256, 512 })
            {
                const Job job { sampleRate, rate, blockSize };
                std::vector<float> audio;
                mirevoEncode (job, &audio);

                std::vector<double> encM, encL, decM, decL;
                std::vector<int> countsM, countsL;

                for (int run = 0; run < runs; ++run)
                {
                    encM.push_back (mirevoEncode (job, nullptr));
                    encL.push_back (libltcEncode (job));
                    decM.push_back (mirevoDecode (job, audio, countsM));
                    decL.push_back (libltcDecode (job, audio, countsL));
                }

                const int expected = (int) (audio.size() / (sampleRate / framePeriodRate (rate)));
                juce::String why;
                const bool ok = sameFrames (countsM, countsL, expected, why);
                allFrames = allFrames && ok;

                const double e = median (encM) / median (encL), d = median (decM) / median (decL);
                encodeRatios.push_back (e);
                decodeRatios.push_back (d);

                std::printf ("%-7g %-8s %-6d | %9.3f %9.3f %6.2f | %9.3f %9.3f %6.2f | %d/%d/%d %s%s\n",
                             sampleRate, rateName (rate), blockSize,
                             median (encM), median (encL), e,
                             median (decM), median (decL), d,
                             (int) countsM.size(), (int) countsL.size(), expected,
                             ok ? "ok" : "MISMATCH: ", why.toRawUTF8());
            }

    std::printf ("encode/libltc: worst %.2f, median %.2f; decode/libltc: worst %.2f, median %.2f; load %s\n",
                 *std::max_element (encodeRatios.begin(), encodeRatios.end()), median (encodeRatios),
                 *std::max_element (decodeRatios.begin(), decodeRatios.end()), median (decodeRatios),
                 loadAverage().toRawUTF8());
    return allFrames;
}
