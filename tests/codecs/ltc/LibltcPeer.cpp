/*
 * Wraps libltc so tests can check the LTC code against an independent implementation. decode feeds
 * float audio to a libltc decoder in chunks and collects each frame's label, drop-frame bit and
 * start sample. encode renders a run of frames and records each frame's label. frameBits returns
 * the raw 80-bit frame for one label. Small helpers map FrameRate to libltc's TV standard and
 * convert Timecode to and from SMPTETimecode.
 */
#include "LibltcPeer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <ltc.h>

namespace LibltcPeer
{
namespace
{
LTC_TV_STANDARD standardOf (FrameRate rate)
{
    // 24 fps uses the film standard, 25 uses 625/50, and every other rate, 29.97 and 30 included,
    // uses 525/60.
    if (rate.fps == 24)
        return LTC_TV_FILM_24;

    return rate.fps == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
}

SMPTETimecode smpteOf (Timecode label)
{
    SMPTETimecode t {};
    // SMPTETimecode has a timezone field; it is given a fixed zero offset so the struct passed to
    // libltc is fully set.
    std::strcpy (t.timezone, "+0000");
    t.hours = label.hours;
    t.mins = label.minutes;
    t.secs = label.seconds;
    t.frame = label.frames;
    return t;
}

Timecode labelOf (const SMPTETimecode& t)
{
    return { t.hours, t.mins, t.secs, t.frame };
}
} // namespace

std::vector<Frame> decode (const std::vector<float>& audio, double sampleRate, FrameRate rate)
{
    // Audio samples per video frame for the decoder, e.g. 48,000 / 25 = 1,920.
    const auto apv = (int) (sampleRate / framePeriodRate (rate));
    std::unique_ptr<LTCDecoder, decltype (&ltc_decoder_free)> decoder (ltc_decoder_create (apv, 64), &ltc_decoder_free);

    std::vector<Frame> frames;
    std::vector<float> chunk;
    constexpr size_t chunkSize = 1024;

    for (size_t start = 0; start < audio.size(); start += chunkSize)
    {
        const auto end = std::min (audio.size(), start + chunkSize);
        chunk.assign (audio.begin() + (long) start, audio.begin() + (long) end);

        for (auto& s : chunk)
            s = std::clamp (s, -1.0f, 1.0f);

        // Passing the chunk's start index as the position makes each frame's off_start an absolute
        // sample index into `audio`.
        ltc_decoder_write_float (decoder.get(), chunk.data(), chunk.size(), (ltc_off_t) start);

        LTCFrameExt frame;

        // Drains every frame the decoder completed with this chunk before the next chunk is
        // written.
        while (ltc_decoder_read (decoder.get(), &frame) != 0)
        {
            SMPTETimecode t {};
            ltc_frame_to_time (&t, &frame.ltc, 0);
            frames.push_back ({ labelOf (t), frame.ltc.dfbit != 0, frame.off_start });
        }
    }

    return frames;
}

Signal encode (double sampleRate, FrameRate rate, Timecode first, int frames, bool hardEdges)
{
    std::unique_ptr<LTCEncoder, decltype (&ltc_encoder_free)> encoder (ltc_encoder_create (sampleRate, framePeriodRate (rate), standardOf (rate), 0),
                                                                       &ltc_encoder_free);
    if (hardEdges)
        ltc_encoder_set_filter (encoder.get(), 0);

    auto start = smpteOf (first);
    ltc_encoder_set_timecode (encoder.get(), &start);

    Signal signal;

    for (int i = 0; i < frames; ++i)
    {
        SMPTETimecode now {};
        // The label is read before the frame is encoded and before the increment, so labels[i] is
        // frame i's label, drop-frame skips included.
        ltc_encoder_get_timecode (encoder.get(), &now);
        signal.labels.push_back (labelOf (now));

        ltc_encoder_encode_frame (encoder.get());

        ltcsnd_sample_t* buffer = nullptr;
        // The last argument 1 flushes: it returns all of this frame's samples and empties the
        // buffer, so each frame's audio is appended once.
        const int count = ltc_encoder_get_bufferptr (encoder.get(), &buffer, 1);

        for (int s = 0; s < count; ++s)
            signal.audio.push_back (((float) buffer[s] - 128.0f) / 127.0f);

        ltc_encoder_inc_timecode (encoder.get());
    }

    return signal;
}

std::array<std::uint8_t, 10> frameBits (Timecode label, FrameRate rate)
{
    LTCFrame frame;
    ltc_frame_reset (&frame);
    frame.dfbit = rate.dropFrame ? 1 : 0;

    auto t = smpteOf (label);
    ltc_time_to_frame (&frame, &t, standardOf (rate), LTC_NO_PARITY);

    static_assert (sizeof (LTCFrame) >= 10); // little-endian bit fields: bit n is byte n / 8, bit n % 8
    std::array<std::uint8_t, 10> bits {};
    // The first 10 bytes of the frame hold its 80 bits.
    std::memcpy (bits.data(), &frame, bits.size());
    return bits;
}
} // namespace LibltcPeer
