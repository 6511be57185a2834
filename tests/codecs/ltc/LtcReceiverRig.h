#pragma once

#include <vector>

#include "codecs/ltc/LtcReceiver.h"
#include "core/TimeSource.h"
#include "support/FakeAudioDevice.h"

// An LtcReceiver on a fake device with two inputs. The test feeds it audio
// in blocks and collects what it publishes after each block, as the
// receiver module's poll would.
class LtcReceiverRig
{
public:
    struct Published
    {
        int frameCount = 0;
        int positionMs = 0;
        int fps = 0;
        bool dropFrame = false;
        double frameBeganMs = -1.0;
    };

    explicit LtcReceiverRig (double sampleRate)
        : device ("Fake In", sampleRate)
    {
        receiver.audioDeviceAboutToStart (&device);
    }

    // Feeds `audio` on input 1 when the receiver listens there, else on input
    // 0; the other input carries a loud decoy that is no LTC. Outputs start
    // every block full of garbage; if any comes back non-zero, `outputsSilent`
    // turns false. Unless `poll` is false, newFrame is taken after every block.
    std::vector<Published> feed (const std::vector<float>& audio, int blockSize = 256, bool poll = true)
    {
        std::vector<float> decoy ((size_t) blockSize);
        for (size_t i = 0; i < decoy.size(); ++i)
            decoy[i] = (i / 7) % 2 == 0 ? 0.9f : -0.9f;

        std::vector<float> outputs[2] = { std::vector<float> ((size_t) blockSize), std::vector<float> ((size_t) blockSize) };
        float* outputPointers[2] = { outputs[0].data(), outputs[1].data() };

        std::vector<Published> published;

        for (size_t done = 0; done < audio.size(); done += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, audio.size() - done);
            const float* inputPointers[2] = { audio.data() + done, decoy.data() };

            if (receiver.inputChannel.load() == 1)
                std::swap (inputPointers[0], inputPointers[1]);

            for (auto& o : outputs)
                std::fill (o.begin(), o.end(), 0.75f);

            // The block is handed over once its last sample has been captured.
            if (clock != nullptr)
                clock->advance (n * 1000.0 / device.getCurrentSampleRate() * clockSpeed);

            receiver.audioDeviceIOCallbackWithContext (inputPointers, 2, outputPointers, 2, n, {});

            for (auto& o : outputs)
                if (std::any_of (o.begin(), o.begin() + n, [] (float s)
                                 { return s != 0.0f; }))
                    outputsSilent = false;

            if (poll && receiver.newFrame.exchange (false))
                published.push_back ({ receiver.frameCount, receiver.positionMs, receiver.fps, receiver.dropFrame, receiver.frameBeganMs });
        }

        return published;
    }

    FakeAudioDevice device;
    LtcReceiver receiver;
    bool outputsSilent = true;
    // When set, each block moves this clock on by its length at `clockSpeed`
    // (1.0005: the program's clock runs 0.05 % faster than the device's).
    TimeSource::TestClock* clock = nullptr;
    double clockSpeed = 1.0;
};
