#include <gtest/gtest.h>

#include "cards/SenderComponent.h"
#include "core/TimeSource.h"
#include "support/ArtNetTap.h"
#include "support/LoneCards.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"

namespace
{
struct Arrival
{
    double at;
    int counter; // frame count of the label at the packet's rate
};

// Each packet's arrival with its label as a frame count at the packet's rate.
std::vector<Arrival> arrivalsOf (const ArtNetTap& tap, FrameRate rate)
{
    std::vector<Arrival> result;
    for (const auto& a : tap.arrivals())
        result.push_back ({ a.at, frameCountOf (a.label, rate.fps) });
    return result;
}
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
        std::unique_ptr<ArtNetTap> capture;
        {
            NetworkNamespace::Scope inside (ns);
            ASSERT_TRUE (inside.entered());
            sender = std::make_unique<LoneSender> ("Jump");
            capture = std::make_unique<ArtNetTap> (ns);
        }
        ASSERT_TRUE (capture->isBound());

        sender->setFrameRate (c.rateIndex, false);
        sender->artNetButton.triggerClick();
        ASSERT_TRUE (deliverPostedMessages());
        ASSERT_EQ (sender->getOutputMode(), SenderComponent::artNet);

        sender->syncToInput (3'600'000);
        sender->activateRouting (0);
        ASSERT_TRUE (runUntil ([&]
                               { return capture->count() >= 6; },
                               10'000));

        // Mid-sleep, at an arbitrary phase of the running schedule: the pause
        // chooses the phase, nothing is waited for.
        juce::Thread::sleep (7);
        const auto jumpAt = TimeSource::highResolutionMs();
        sender->syncToInput (c.jumpTo);
        const auto placed = frameCounterAtOrAfter (c.jumpTo, c.rate);
        const auto beginsAt = jumpAt + (c.rate.dropFrame ? std::ceil (c.jumpTo * 30.0 / 1001.0) * 1001.0 / 30.0 - c.jumpTo
                                                         : placed.counter * 1000.0 / c.rate.fps - c.jumpTo);

        const auto period = 1000.0 / framePeriodRate (c.rate);
        ASSERT_TRUE (runUntil ([&]
                               { return capture->count() > 0 && capture->arrivals().back().at > beginsAt + 4 * period; },
                               10'000));
        sender->chooseActiveInput(); // no routings: stops
        capture->stop();

        const auto arrivals = arrivalsOf (*capture, c.rate);
        ASSERT_FALSE (arrivals.empty());
        EXPECT_EQ (arrivals.front().counter, frameCounterAtOrAfter (3'600'000, c.rate).counter) << "starting never skips the first frame";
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
        EXPECT_EQ ((first + 1)->counter, c.rate.dropFrame ? skipDroppedLabels (placed.counter + 1) : placed.counter + 1);
        EXPECT_NEAR ((first + 1)->at - beginsAt, period, 15.0) << "the schedule runs on from the placed frame";
    }
}
