// Measures a sender's frame clock beside a minimal peer in the same run: a
// sender sends Art-Net timecode to a loopback socket while a plain C sender
// (one thread, clock_nanosleep to each absolute deadline, sendto) sends
// packets of the same size at the same rate to another loopback port. Every
// packet's arrival is compared with its ideal instant on the absolute
// schedule; the sender thread's CPU time is read from /proc.
//
// usage: mirevo_frameclock [seconds per rate, default 10]

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cards/SenderComponent.h"
#include "core/TimeSource.h"
#include "platform/SocketOptions.h"

namespace
{
constexpr int peerPort = 6455;
constexpr const char* measureAddress = "127.0.0.2";
constexpr const char* peerAddress = "127.0.0.3";

struct Arrival
{
    double at;
    Timecode label; // the Art-Net label (the peer sends none)
};

struct Figures
{
    int packets = 0;
    int expected = 0;
    double p50 = 0, p99 = 0, max = 0;
    double driftMs = 0; // lateness of the last tenth against the first tenth
};

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min ((double) v.size() - 1, p * (double) (v.size() - 1))];
}

// `frameOf` gives each packet's place on the schedule: its label for the
// sender (so a lost packet cannot shift the rest), its order for the peer.
Figures analyse (const std::vector<Arrival>& arrivals, double period, double seconds, const std::function<double (size_t)>& frameOf)
{
    Figures f;
    f.packets = (int) arrivals.size();
    f.expected = (int) (seconds * 1000.0 / period);
    if (arrivals.empty())
        return f;

    // Lateness of each packet against the schedule anchored at the earliest arrival.
    std::vector<double> offsets;
    for (size_t n = 0; n < arrivals.size(); ++n)
        offsets.push_back (arrivals[n].at - frameOf (n) * period);
    const auto anchor = *std::min_element (offsets.begin(), offsets.end());
    for (auto& o : offsets)
        o -= anchor;

    f.p50 = percentile (offsets, 0.5);
    f.p99 = percentile (offsets, 0.99);
    f.max = *std::max_element (offsets.begin(), offsets.end());

    const auto tenth = std::max<size_t> (1, offsets.size() / 10);
    const std::vector<double> head (offsets.begin(), offsets.begin() + (long) tenth);
    const std::vector<double> tail (offsets.end() - (long) tenth, offsets.end());
    f.driftMs = percentile (tail, 0.5) - percentile (head, 0.5);
    return f;
}

// Reads datagrams of one size on a bound socket and stamps their arrival.
// Bound to its own loopback address: with the port shared, other programs
// listening on 127.0.0.1 would otherwise take some of the packets.
class Arrivals
{
public:
    Arrivals (const char* address, int port, int size)
        : packetSize (size)
    {
        socket.bindToPort (port, address);
        reader = std::thread ([this]
                              {
                                  juce::uint8 b[64];
                                  while (! done)
                                      if (socket.waitUntilReady (true, 50) == 1 && socket.read (b, sizeof (b), false) == packetSize)
                                          arrivals.push_back ({ TimeSource::highResolutionMs(), Timecode { b[17], b[16], b[15], b[14] } }); });
    }

    std::vector<Arrival> finish()
    {
        done = true;
        reader.join();
        return arrivals;
    }

private:
    int packetSize;
    juce::DatagramSocket socket { false };
    std::atomic<bool> done { false };
    std::vector<Arrival> arrivals;
    std::thread reader;
};

// The peer: the simplest sender that can be written, sleeping to absolute deadlines.
void runPeer (double period, double seconds, std::atomic<bool>& stop)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (peerPort);
    inet_pton (AF_INET, peerAddress, &to.sin_addr);
    unsigned char packet[ArtTimecodeSender::packetSize] {};

    timespec start {};
    clock_gettime (CLOCK_MONOTONIC, &start);
    const auto startNs = (long long) start.tv_sec * 1'000'000'000LL + start.tv_nsec;
    const auto frames = (long long) (seconds * 1000.0 / period) + 1;
    for (long long n = 0; n < frames && ! stop; ++n)
    {
        const auto at = startNs + (long long) ((double) n * period * 1.0e6);
        const timespec deadline { (time_t) (at / 1'000'000'000LL), (long) (at % 1'000'000'000LL) };
        while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
        {
        }
        sendto (fd, packet, sizeof (packet), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
    }
    ::close (fd);
}

// CPU seconds (user + system) of every thread of this process with the given name.
double threadCpuSeconds (const std::string& threadName)
{
    double total = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != juce::String (threadName).substring (0, 15))
            continue;
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        // After the name: state is field 0, utime field 11, stime field 12.
        if (fields.size() > 12)
            total += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
    }
    return total;
}

double loadAverage()
{
    double load[1] {};
    return getloadavg (load, 1) == 1 ? load[0] : -1.0;
}

void print (const char* who, const Figures& f, double seconds)
{
    std::printf ("  %-6s %5d packets in %.0f s (schedule %d), after ideal: p50 %.3f ms, p99 %.3f ms, max %.3f ms, drift %+.3f ms\n",
                 who, f.packets, seconds, f.expected, f.p50, f.p99, f.max, f.driftMs);
}

void measure (int rateIndex, const char* label, double seconds)
{
    Arrivals senderArrivals (measureAddress, ArtTimecodeSender::port, ArtTimecodeSender::packetSize);
    Arrivals peerArrivals (peerAddress, peerPort, ArtTimecodeSender::packetSize);

    WorkspaceOutput::Settings settings;
    settings.name = "Measure";
    WorkspaceOutput output (TimeSource::systemClock(), settings, nullptr, nullptr, nullptr);
    SenderComponent sender (nullptr, nullptr, output);
    sender.setFrameRate (rateIndex, false);
    sender.artNetButton.triggerClick();
    sender.settingsPanel.addressLabel.setText (measureAddress, juce::dontSendNotification);
    sender.labelTextChanged (&sender.settingsPanel.addressLabel);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto period = 1000.0 / sender.getClock().getRealRate();

    std::atomic<bool> stopPeer { false };
    std::thread peer ([&]
                      { runPeer (period, seconds, stopPeer); });

    sender.syncToInput (3'600'000);
    sender.activateRouting (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000));
    const auto cpu = threadCpuSeconds ("Sender thread");
    sender.chooseActiveInput(); // no routings: stops
    stopPeer = true;
    peer.join();

    std::printf ("%s fps, load average %.2f:\n", label, loadAverage());
    const auto fromSender = senderArrivals.finish();
    const auto rate = sender.getClock().getRate();
    const auto realFrame = [rate, &fromSender] (size_t n)
    {
        const auto count = frameCountOf (fromSender[n].label, rate.fps);
        return (double) (rate.dropFrame ? realFramesOfCount (count) : count);
    };
    const auto firstFrame = fromSender.empty() ? 0.0 : realFrame (0);
    print ("sender", analyse (fromSender, period, seconds, [&] (size_t n)
                              { return realFrame (n) - firstFrame; }),
           seconds);
    print ("peer", analyse (peerArrivals.finish(), period, seconds, [] (size_t n)
                            { return (double) n; }),
           seconds);
    std::printf ("  sender thread CPU: %.3f %% of a core (%.3f s in %.0f s)\n", 100.0 * cpu / seconds, cpu, seconds);
}
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    juce::ScopedJuceInitialiser_GUI juce;

    for (auto [index, label] : { std::pair { 3, "29.97 DF" }, { 1, "25" } })
        measure (index, label, seconds);
    return 0;
}
