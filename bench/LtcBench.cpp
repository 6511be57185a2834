/*
 * Times the LTC encoder and decoder beside libltc doing the same work, each at 25 fps (argument 0)
 * and 29.97 drop-frame (argument 1). The render benchmarks drive LtcSender through a fake audio
 * device and move a test clock on after each block. The decode benchmarks first render one second
 * with senderSecond, outside the timing, and then decode it on every iteration. Items processed
 * count samples, so the four rates can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <ltc.h>

#include <array>
#include <memory>
#include <vector>

#include "codecs/ltc/LtcReceiver.h"
#include "codecs/ltc/LtcSender.h"
#include "core/FrameSchedule.h"
#include "core/TimeSource.h"
#include "support/FakeAudioDevice.h"

// One second of 48 kHz audio per iteration, in device-sized blocks, for the
// LTC codecs and for libltc doing the same job on the same frames.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerIteration = 48000;
// 48000 is not a multiple of 512 (93.75 blocks), so the render and decode loops below cover
// slightly different lengths of audio.
constexpr int blockSize = 512;

FrameRate rateArg (const benchmark::State& state) noexcept
{
    // Any nonzero argument selects 29.97 drop-frame.
    return state.range (0) != 0 ? fps2997 : fps25;
}

// The encoder renders on a frame schedule against the program's clock; here
// the clock moves on with the rendered audio, as it would with a device.
void startOnSchedule (LtcSender& sender, FrameSchedule& frames, FrameRate rate)
{
    // Frame 0 is anchored at the clock's present time, with a period of 1000 / framePeriodRate
    // milliseconds.
    frames.publish (0, TimeSource::highResolutionMs(), 1000.0 / framePeriodRate (rate), rate.dropFrame, false);
    sender.setSchedule (&frames);
    sender.fps = rate.fps;
    sender.running = true;
}

std::vector<float> senderSecond (FrameRate rate)
{
    // The clock is never advanced here, because the whole second is rendered in a single callback.
    const TimeSource::TestClock clock;
    FakeAudioDevice device ("Bench", sampleRate);
    FrameSchedule frames;
    LtcSender sender;
    sender.audioDeviceAboutToStart (&device);
    startOnSchedule (sender, frames, rate);

    // Only the first channel is returned; the second buffer exists only so the callback gets two
    // outputs.
    std::vector<float> audio (samplesPerIteration), spare (samplesPerIteration);
    float* outputs[] = { audio.data(), spare.data() };
    sender.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, samplesPerIteration, {});
    return audio;
}

void LtcSenderRender (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto rate = rateArg (state);
    TimeSource::TestClock clock;
    FakeAudioDevice device ("Bench", sampleRate);
    FrameSchedule frames;
    LtcSender sender;
    sender.audioDeviceAboutToStart (&device);
    startOnSchedule (sender, frames, rate);

    std::array<std::vector<float>, 2> buffers { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    float* outputs[] = { buffers[0].data(), buffers[1].data() };

    for (auto _ : state)
    {
        // The loop runs while done < 48000, so it renders 94 blocks (48128 samples), a little more
        // than the 48000 it reports.
        for (int done = 0; done < samplesPerIteration; done += blockSize)
        {
            sender.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, blockSize, {});
            // Each block moves the clock on by 512 * 1000 / 48000, about 10.667 ms, so the
            // schedule sees real time pass.
            clock.advance (blockSize * 1000.0 / sampleRate);
            // This keeps the compiler from discarding the writes into the output buffer.
            benchmark::DoNotOptimize (buffers[0].data());
        }

        // Log records are built on the message thread, not in the callback.
        state.PauseTiming();
        sender.handlePostedFrames();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
}

void LibltcEncode (benchmark::State& state)
{
    const auto rate = rateArg (state);
    std::unique_ptr<LTCEncoder, decltype (&ltc_encoder_free)> encoder (
        ltc_encoder_create (sampleRate, framePeriodRate (rate), rate.fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60, 0),
        &ltc_encoder_free);
    ltc_encoder_set_filter (encoder.get(), 0);

    // Whole frames are written, so the last one can pass 48000 by up to a frame's worth of samples
    // (1920 at 25 fps); the 4096 spare slots hold that overshoot.
    std::vector<float> output (samplesPerIteration + 4096);

    for (auto _ : state)
    {
        size_t written = 0;

        while (written < samplesPerIteration)
        {
            ltc_encoder_encode_frame (encoder.get());

            ltcsnd_sample_t* buffer = nullptr;
            // A flush argument of 1 hands over the samples of this frame and empties the encoder's
            // buffer for the next one.
            const int count = ltc_encoder_get_bufferptr (encoder.get(), &buffer, 1);

            for (int i = 0; i < count; ++i)
                output[written++] = ((float) buffer[i] - 128.0f) * (1.0f / 127.0f);

            // The timecode is advanced so that consecutive frames carry consecutive labels.
            ltc_encoder_inc_timecode (encoder.get());
        }

        benchmark::DoNotOptimize (output.data());
    }

    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
}

void LtcReceiverDecode (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto audio = senderSecond (rateArg (state));
    FakeAudioDevice device ("Bench", sampleRate);
    LtcReceiver receiver;
    receiver.audioDeviceAboutToStart (&device);

    std::array<std::vector<float>, 2> buffers { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    float* outputs[] = { buffers[0].data(), buffers[1].data() };
    int frames = 0;

    for (auto _ : state)
    {
        // Only whole blocks are fed: 93 blocks, 47616 samples, and the last 384 samples are
        // skipped.
        for (int done = 0; done + blockSize <= samplesPerIteration; done += blockSize)
        {
            const float* inputs[] = { audio.data() + done };
            receiver.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, blockSize, {});
            // The flag is cleared after each block, so at most one frame is counted per block.
            frames += receiver.newFrame.exchange (false) ? 1 : 0;
        }

        state.PauseTiming();
        receiver.handlePostedFrames();
        state.ResumeTiming();
    }

    // The count accumulates over every iteration, not just one.
    state.counters["frames"] = frames;
    // This gives 93 * 512 = 47616 samples per iteration, matching what was actually fed.
    state.SetItemsProcessed (state.iterations() * (samplesPerIteration / blockSize) * blockSize);
}

void LibltcDecode (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto rate = rateArg (state);
    auto audio = senderSecond (rate);
    // The decoder is given audio samples per frame (48000 / 25 = 1920 at 25 fps) and a queue of 32
    // frames.
    std::unique_ptr<LTCDecoder, decltype (&ltc_decoder_free)> decoder (ltc_decoder_create ((int) (sampleRate / framePeriodRate (rate)), 32),
                                                                       &ltc_decoder_free);
    // The position keeps growing across iterations, so libltc sees one continuous stream even
    // though the same second repeats.
    ltc_off_t position = 0;
    int frames = 0;

    for (auto _ : state)
    {
        for (int done = 0; done + blockSize <= samplesPerIteration; done += blockSize)
        {
            ltc_decoder_write_float (decoder.get(), audio.data() + done, blockSize, position);
            position += blockSize;

            LTCFrameExt frame;
            // Every frame queued by this block is drained before the next write.
            while (ltc_decoder_read (decoder.get(), &frame) != 0)
                ++frames;
        }
    }

    state.counters["frames"] = frames;
    state.SetItemsProcessed (state.iterations() * (samplesPerIteration / blockSize) * blockSize);
}
} // namespace

BENCHMARK (LtcSenderRender)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (LibltcEncode)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (LtcReceiverDecode)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (LibltcDecode)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
