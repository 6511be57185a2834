// Measures a sender's frame clock: a sender runs at a given rate and sends
// Art-Net timecode to a socket on the loopback address; every packet's
// arrival is compared with its ideal instant on the absolute schedule.
//
// usage: mirevo_frameclock [seconds per rate, default 10]

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/SocketOptions.h"
#include "core/TimeSource.h"
#include "modules/SenderComponent.h"

namespace
{
struct Result
{
    int packets = 0;
    int expected = 0;
    double p50 = 0, p99 = 0, max = 0;
};

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min ((double) v.size() - 1, p * (double) (v.size() - 1))];
}

Result measure (int rateIndex, double seconds)
{
    juce::DatagramSocket socket (false);
    allowPortSharing (socket);
    socket.bindToPort (ArtTimecodeSender::port, "127.0.0.1");

    SenderComponent sender (nullptr, nullptr, "Measure");
    sender.setFrameRate (rateIndex, false);
    sender.artNetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    std::vector<double> arrivals;
    arrivals.reserve ((size_t) (seconds * 40) + 100);
    std::atomic<bool> done { false };

    std::thread reader ([&]
                        {
                            juce::uint8 buffer[64];
                            while (! done)
                            {
                                if (socket.waitUntilReady (true, 50) == 1 && socket.read (buffer, sizeof (buffer), false) == ArtTimecodeSender::packetSize)
                                    arrivals.push_back (TimeSource::highResolutionMs());
                            } });

    sender.syncToInput (3'600'000);
    sender.activateRouting (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000));
    sender.chooseActiveInput(); // no routings: stops
    done = true;
    reader.join();

    Result r;
    r.packets = (int) arrivals.size();
    const auto period = 1000.0 / sender.getClock().getRealRate();
    r.expected = (int) (seconds * 1000.0 / period);

    // Lateness of each packet against the schedule anchored at the earliest arrival.
    std::vector<double> offsets;
    for (size_t n = 0; n < arrivals.size(); ++n)
        offsets.push_back (arrivals[n] - (double) n * period);
    const auto anchor = *std::min_element (offsets.begin(), offsets.end());
    for (auto& o : offsets)
        o -= anchor;

    r.p50 = percentile (offsets, 0.5);
    r.p99 = percentile (offsets, 0.99);
    r.max = offsets.empty() ? 0 : *std::max_element (offsets.begin(), offsets.end());
    return r;
}
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    juce::ScopedJuceInitialiser_GUI juce;

    for (auto [index, label] : { std::pair { 3, "29.97 DF" }, { 1, "25" } })
    {
        const auto r = measure (index, seconds);
        std::printf ("%-8s fps: %d packets in %.1f s (schedule %d), arrival after ideal: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                     label, r.packets, seconds, r.expected, r.p50, r.p99, r.max);
    }
    return 0;
}
