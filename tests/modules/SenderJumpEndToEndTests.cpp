/*
 * Checks on the wire that a SenderComponent told to jump sends the placed frame first, when it is
 * due. ArtNetCapture reads Art-Net timecode on its own thread inside a private network namespace.
 * It stamps each packet with TimeSource::highResolutionMs, the clock the sender schedules by, and
 * stores the packet's label as a frame count under a mutex. Each case starts the sender at
 * 3,600,000 ms, waits for packets, jumps at an arbitrary phase, then compares the arrivals with
 * the instant the placed frame should begin. The namespace is needed, and the test is skipped
 * without it.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/SocketOptions.h"
#include "core/TimeSource.h"
#include "modules/SenderComponent.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"

namespace
{
struct Arrival
{
    double at;
    int counter; // frame count of the label at the packet's rate
};

// Reads Art-Net timecode from the loopback of a private namespace, stamping
// each packet on the clock the sender schedules by.
class ArtNetCapture
{
public:
    explicit ArtNetCapture (FrameRate rateToUse)
        : rate (rateToUse)
    {
        allowPortSharing (socket);
        bound = socket.bindToPort (ArtTimecodeSender::port, "127.0.0.1");
    }

    ~ArtNetCapture() { stop(); }

    bool isBound() const noexcept { return bound; }

    void start()
    {
        reader = std::thread ([this]
                              {
                                  std::uint8_t buffer[64];
                                  while (! done)
                                  {
                                      // Waits at most 20 ms per turn, so the loop sees done soon
                                      // after stop sets it.
                                      if (socket.waitUntilReady (true, 20) != 1)
                                          continue;
                                      const auto n = socket.read (buffer, (int) sizeof (buffer), false);
                                      // Stamped straight after the read, before any parsing, so
                                      // the time is as close to arrival as this thread can tell.
                                      const auto at = TimeSource::highResolutionMs();
                                      // Any datagram not the size of a timecode packet is dropped.
                                      if (n != ArtTimecodeSender::packetSize)
                                          continue;
                                      // Byte 17 goes to the hours field and byte 14 to frames,
                                      // since Timecode lists hours first.
                                      const Timecode label { buffer[17], buffer[16], buffer[15], buffer[14] };
                                      const std::scoped_lock lock (mutex);
                                      arrivals.push_back ({ at, frameCountOf (label, rate.fps) });
                                  } });
    }

    // Called by the test and again by the destructor; after the first join the thread is no longer
    // joinable, so the second call only sets done.
    void stop()
    {
        done = true;
        if (reader.joinable())
            reader.join();
    }

    // Returns a copy taken under the lock, so the reader thread can keep appending while the test
    // inspects it.
    std::vector<Arrival> snapshot()
    {
        const std::scoped_lock lock (mutex);
        return arrivals;
    }

private:
    FrameRate rate;
    juce::DatagramSocket socket { false };
    bool bound = false;
    std::thread reader;
    std::atomic<bool> done { false };
    std::mutex mutex;
    std::vector<Arrival> arrivals;
};
} // namespace

TEST (SenderJumpEndToEnd, TheFirstPacketAfterAJumpCarriesThePlacedLabelWhenItBegins)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    struct Case
    {
        const char* name;
        int rateIndex;
        FrameRate rate;
        int jumpTo;
    };
    const Case cases[] = {
        { "25onBoundary", 1, fps25, 9'000'000 },
        { "25midFrame", 1, fps25, 3'600'010 },
        { "2997", 3, fps2997, 60'045 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<SenderComponent> sender;
        std::unique_ptr<ArtNetCapture> capture;
        {
            NetworkNamespace::Scope inside (ns);
            ASSERT_TRUE (inside.entered());
            // Both are made inside the namespace, so the sender's socket and the capture's belong
            // to its private loopback.
            sender = std::make_unique<SenderComponent> (nullptr, nullptr, "Jump");
            capture = std::make_unique<ArtNetCapture> (c.rate);
        }
        ASSERT_TRUE (capture->isBound());
        capture->start();

        sender->setFrameRate (c.rateIndex, false);
        sender->artNetButton.triggerClick();
        // The predicate is never true, so this only runs the message loop for 20 ms after the
        // click.
        runUntil ([]
                  { return false; },
                  20);

        // Placed at 3,600,000 ms and made active, the sender starts; six packets show its schedule
        // is running before the jump.
        sender->syncToInput (3'600'000);
        sender->activateRouting (0);
        ASSERT_TRUE (runUntil ([&]
                               { return capture->snapshot().size() >= 6; },
                               10'000));

        // Mid-sleep, at an arbitrary phase of the running schedule.
        juce::Thread::sleep (7);
        const auto jumpAt = TimeSource::highResolutionMs();
        sender->syncToInput (c.jumpTo);
        const auto placed = frameCounterAtOrAfter (c.jumpTo, c.rate);
        // The instant the placed frame should start. For example, 3,600,010 at 25 fps places count
        // 90,001 at 3,600,040 ms, 30 ms after the jump. For drop-frame, 60,045 is rounded up to
        // the next 1001/30 ms boundary, 60,060, 15 ms after the jump.
        const auto beginsAt = jumpAt + (c.rate.dropFrame ? std::ceil (c.jumpTo * 30.0 / 1001.0) * 1001.0 / 30.0 - c.jumpTo
                                                         : placed.counter * 1000.0 / c.rate.fps - c.jumpTo);

        const auto period = 1000.0 / framePeriodRate (c.rate);
        ASSERT_TRUE (runUntil ([&]
                               { return ! capture->snapshot().empty() && capture->snapshot().back().at > beginsAt + 4 * period; },
                               10'000));
        sender->chooseActiveInput(); // no routings: stops
        capture->stop();

        const auto arrivals = capture->snapshot();
        ASSERT_FALSE (arrivals.empty());
        // The first packet of the whole run must carry the frame at or after the start position.
        EXPECT_EQ (arrivals.front().counter, frameCounterAtOrAfter (3'600'000, c.rate).counter) << "starting never skips the first frame";
        // The first arrival no earlier than half a ms before the placed frame's start is taken as
        // the new run's first packet.
        const auto first = std::find_if (arrivals.begin(), arrivals.end(), [&] (const Arrival& a)
                                         { return a.at >= beginsAt - 0.5; });
        ASSERT_NE (first, arrivals.end());
        EXPECT_EQ (first->counter, placed.counter) << "the placed frame, not the one after it";
        // Generous for a loaded machine; the fault was a whole frame late.
        EXPECT_LT (first->at, beginsAt + 15.0);

        // Between the jump (and a frame that may already have been on its way)
        // and the placed frame, nothing of the old run reaches the wire.
        for (auto a = arrivals.begin(); a != first; ++a)
            EXPECT_LT (a->at, jumpAt + 2.0) << "old label " << a->counter << " after the jump";

        ASSERT_NE (first + 1, arrivals.end());
        // At drop-frame rates, the label after the placed one may be a skipped label, so the
        // expectation goes through skipDroppedLabels.
        EXPECT_EQ ((first + 1)->counter, c.rate.dropFrame ? skipDroppedLabels (placed.counter + 1) : placed.counter + 1);
        EXPECT_NEAR ((first + 1)->at - beginsAt, period, 15.0) << "the schedule runs on from the placed frame";
    }
}
