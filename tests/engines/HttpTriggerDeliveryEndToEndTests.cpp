#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "cards/SenderComponent.h"
#include "core/TimeSource.h"
#include "engines/HttpTriggerDelivery.h"
#include "engines/SenderEngine.h"
#include "model/Workspace.h"
#include "support/ArtNetTap.h"
#include "support/LoneCards.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"
#include "support/TriggerServer.h"

namespace
{
// A workspace whose outputs' events go to the test's server, and its delivery.
struct ShowWorkspace
{
    ShowWorkspace (const juce::String& address, const juce::String& identifier, int intervalId)
    {
        auto& http = workspace.getHttpSettings();
        http.setTarget ({ address, identifier, intervalId });
        http.enabled = true;
    }

    // An "Ext" output of the workspace running at 25 fps on its own sender
    // thread, as a routed input would start it.
    std::unique_ptr<SenderEngine> startExtSender (const juce::String& name)
    {
        auto sender = std::make_unique<SenderEngine> (TimeSource::systemClock(), name, nullptr, &workspace, nullptr);
        sender->setFrameRate (1);
        sender->setOutputMode (SenderEngine::ext, true);
        sender->syncToInput (3'600'000);
        sender->startInput (0);
        return sender;
    }

    Workspace workspace;
    HttpTriggerDelivery delivery { workspace.getTriggerQueue(), workspace.getHttpSettings() };
};

// As the routing list stops an output whose input was released.
template <typename Output>
void stopAsReleased (Output& sender)
{
    sender.chooseActiveInput();
    sender.queueTriggerEvent (0);
}

// Every event of every delivered batch, in order.
std::vector<juce::var> eventsOf (const std::vector<TriggerServer::Request>& requests)
{
    std::vector<juce::var> events;
    for (const auto& r : requests)
        if (auto* list = r.body["events"].getArray())
            for (const auto& e : *list)
                events.push_back (e);
    return events;
}

// Numbered events pushed beside the senders, 50 a second: which of them the
// queue took is known exactly, so every one of them must reach the server.
class Probe
{
public:
    explicit Probe (TriggerQueue& queue)
        : thread ([this, &queue]
                  {
                      for (int n = 0; ! done; ++n)
                      {
                          if (queue.tryPush ({ "Probe", n, "00:00:00.000", false, 25, 1, (juce::uint32) n }))
                          {
                              const std::scoped_lock l (lock);
                              taken.insert (n);
                          }
                          std::this_thread::sleep_for (std::chrono::milliseconds (20));
                      } })
    {
    }

    ~Probe() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    std::set<int> pushed()
    {
        const std::scoped_lock l (lock);
        return taken;
    }

private:
    std::atomic<bool> done { false };
    std::mutex lock;
    std::set<int> taken;
    std::thread thread;
};

} // namespace

TEST (HttpTriggerDeliveryEndToEnd, BatchesArriveAtTheIntervalWithTheEventsOfARunningExtOutput)
{
    TriggerServer server;
    ASSERT_TRUE (server.isRunning());
    ShowWorkspace show (server.url(), "show1", 1);

    auto sender = show.startExtSender ("Sender 1");
    ASSERT_TRUE (runUntil ([&]
                           { return server.delivered().size() >= 4; },
                           10'000))
        << "four one-second batches";
    stopAsReleased (*sender);
    const auto stoppedBatches = server.delivered().size();
    ASSERT_TRUE (runUntil ([&]
                           { return server.delivered().size() > stoppedBatches; },
                           5'000));

    const auto batches = server.delivered();
    for (size_t i = 0; i < batches.size(); ++i)
    {
        SCOPED_TRACE ("batch " + std::to_string (i));
        EXPECT_EQ (batches[i].body["identifier"].toString(), "show1");
        EXPECT_EQ ((int) batches[i].body["dropped"], 0);
        if (i > 0)
        {
            const auto gap = batches[i].atMs - batches[i - 1].atMs;
            EXPECT_GT (gap, 600.0) << "batches follow the one-second interval";
            EXPECT_LT (gap, 2000.0);
        }
    }

    const auto events = eventsOf (batches);
    ASSERT_GT (events.size(), 60u) << "every frame of a running output is an event";
    const auto& first = events.front();
    EXPECT_EQ (first["outputName"].toString(), "Sender 1");
    EXPECT_EQ ((int) first["fps"], 25);
    EXPECT_FALSE ((bool) first["dropFrame"]);
    EXPECT_EQ ((int) first["state"], 1);
    EXPECT_TRUE (first["time"].toString().matchesWildcard ("??:??:??.???", false)) << first["time"].toString();
    EXPECT_TRUE (first["counter"].isInt() || first["counter"].isInt64());
    EXPECT_TRUE (first.hasProperty ("frame"));
    EXPECT_EQ ((int) events.back()["state"], 0) << "the last event is the stop";
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_GE ((int) events[i]["frame"], (int) events[i - 1]["frame"]) << "events arrive in the order they happened";
}

TEST (HttpTriggerDeliveryEndToEnd, NoUpdateSendsEachStartAndStopAtOnce)
{
    TriggerServer server;
    ASSERT_TRUE (server.isRunning());
    ShowWorkspace show (server.url(), "cue", HttpTriggerSettings::noUpdateIntervalId);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto before = server.delivered().size();
        const auto startedAt = juce::Time::getMillisecondCounterHiRes();
        auto sender = show.startExtSender ("Cue Out");
        ASSERT_TRUE (runUntil ([&]
                               { return server.delivered().size() > before; },
                               2000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - startedAt, 500.0) << "a start leaves at once";

        // Longer than a one-second interval: nothing more may be sent meanwhile.
        keepRunningFor (1200);
        auto requests = server.delivered();
        ASSERT_EQ (requests.size(), before + 1) << "frames of a running output are not sent";
        auto events = eventsOf ({ requests.back() });
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ ((int) events[0]["state"], 1);
        EXPECT_EQ (events[0]["outputName"].toString(), "Cue Out");

        const auto stoppedAt = juce::Time::getMillisecondCounterHiRes();
        stopAsReleased (*sender);
        ASSERT_TRUE (runUntil ([&]
                               { return server.delivered().size() > before + 1; },
                               2000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stoppedAt, 500.0) << "a stop leaves at once";
        events = eventsOf ({ server.delivered().back() });
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ ((int) events[0]["state"], 0);
    }
}

// A dead server, a server slower than the timeout and one answering 500: the
// events wait (within the bound) and arrive once it answers again, while the
// "Ext" output and an Art-Net output beside it keep their pace.
TEST (HttpTriggerDeliveryEndToEnd, FaultsStallNoSenderAndTheEventsArriveWhenTheServerRecovers)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TriggerServer server;
    ASSERT_TRUE (server.isRunning());
    ShowWorkspace show (server.url(), "faults", 1);

    std::unique_ptr<SenderComponent> artNet;
    std::unique_ptr<ArtNetTap> counter;
    {
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        artNet = std::make_unique<LoneSender> ("Art 1");
        counter = std::make_unique<ArtNetTap> (ns);
    }
    ASSERT_TRUE (counter->isBound());
    artNet->setFrameRate (1, false);
    artNet->setOutputMode (SenderComponent::artNet, true);
    artNet->syncToInput (0);
    artNet->activateRouting (0);

    auto ext = show.startExtSender ("Ext 1");
    ASSERT_TRUE (runUntil ([&]
                           { return ! server.delivered().empty(); },
                           5000));
    Probe probe (show.workspace.getTriggerQueue());

    struct Fault
    {
        const char* name;
        std::function<void()> begin, end;
    };
    const Fault faults[] = {
        { "dead", [&]
          { server.stop(); },
          [&]
          { ASSERT_TRUE (server.start()); } },
        { "slow", [&]
          { server.setMode ("slow"); },
          [&]
          { server.setMode ("ok"); } },
        { "500", [&]
          { server.setMode ("fail"); },
          [&]
          { server.setMode ("ok"); } },
    };

    constexpr int faultMs = 4500;
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.name);
        fault.begin();
        const auto framesBefore = ext->getClock().frameCounter.load();
        const auto packetsBefore = counter->count();
        // The fault lasts this long: the senders' rates and what waits are measured over it.
        keepRunningFor (faultMs);

        // 25 fps over the fault, with room for a loaded machine.
        EXPECT_GT (ext->getClock().frameCounter.load() - framesBefore, faultMs * 25 / 1000 * 8 / 10) << "the Ext output kept running";
        EXPECT_GT (counter->count() - packetsBefore, faultMs * 25 / 1000 * 9 / 10) << "the Art-Net output kept its rate";
        const auto status = show.delivery.getStatus();
        EXPECT_TRUE (status.lastError.isNotEmpty());
        EXPECT_GT (status.waiting, 25) << "the events of the fault wait for the server";
        EXPECT_LE (status.waiting, (int) HttpTriggerDelivery::maximumWaiting);

        const auto deliveredBefore = status.delivered;
        fault.end();
        ASSERT_TRUE (runUntil ([&]
                               { return show.delivery.getStatus().delivered > deliveredBefore + 50; },
                               8000))
            << "delivery resumes when the server answers again";
    }

    probe.stop();
    const auto pushed = probe.pushed();
    stopAsReleased (*ext);
    stopAsReleased (*artNet);
    const auto deliveredBefore = show.delivery.getStatus().delivered;
    ASSERT_TRUE (runUntil ([&]
                           { return show.delivery.getStatus().delivered > deliveredBefore && show.delivery.getStatus().waiting == 0; },
                           5000));

    // At least once: a batch the slow server took too long for is sent again,
    // so events may repeat, but every event the queue took arrived.
    std::set<int> arrived;
    for (const auto& e : eventsOf (server.delivered()))
        if (e["outputName"].toString() == "Probe")
            arrived.insert ((int) e["frame"]);
    EXPECT_GT (pushed.size(), 500u);
    std::vector<int> lost;
    std::set_difference (pushed.begin(), pushed.end(), arrived.begin(), arrived.end(), std::back_inserter (lost));
    EXPECT_TRUE (lost.empty()) << lost.size() << " events the queue took never arrived, the first " << lost.front();
    for (const auto& r : server.delivered())
        EXPECT_EQ (r.body["identifier"].toString(), "faults");
}

// A server away for longer than the queue holds: the newest events wait, the
// oldest are dropped and counted, and the server hears how many.
TEST (HttpTriggerDeliveryEndToEnd, WhatWaitsIsBoundedAndTheLossIsReported)
{
    TriggerServer server;
    ASSERT_TRUE (server.isRunning());
    server.setMode ("fail");

    TriggerQueue queue;
    HttpTriggerSettings settings;
    settings.setTarget ({ server.url(), "bound", 1 });
    settings.enabled = true;
    HttpTriggerDelivery delivery (queue, settings);

    constexpr int extra = 1234;
    const auto total = (int) HttpTriggerDelivery::maximumWaiting + extra;
    for (int frame = 0; frame < total; ++frame)
    {
        // The delivery takes the queue now and then; a push that meets it is counted, not lost silently.
        while (! queue.tryPush ({ "Out", frame, "00:00:00.000", false, 25, 1, (juce::uint32) frame }))
            std::this_thread::yield();
    }

    ASSERT_TRUE (runUntil ([&]
                           { return delivery.getStatus().dropped - queue.droppedBusy() >= (std::uint64_t) extra && server.requests().size() >= 2; },
                           10'000));
    // A push that met the delivery holding the lock was retried above, but counted as it would be in a sender.
    const auto busy = queue.droppedBusy();
    const auto status = delivery.getStatus();
    EXPECT_EQ (status.waiting, (int) HttpTriggerDelivery::maximumWaiting);
    EXPECT_EQ (status.dropped - busy, (std::uint64_t) extra);
    EXPECT_TRUE (status.lastError.contains ("HTTP 500")) << status.lastError;

    server.setMode ("ok");
    ASSERT_TRUE (runUntil ([&]
                           { return ! server.delivered().empty(); },
                           15'000));
    const auto batch = server.delivered().front();
    const auto events = eventsOf ({ batch });
    ASSERT_EQ (events.size(), HttpTriggerDelivery::maximumWaiting);
    EXPECT_EQ ((int) events.front()["frame"], extra) << "the oldest went first";
    EXPECT_EQ ((int) events.back()["frame"], total - 1);
    EXPECT_EQ ((juce::int64) batch.body["dropped"], (juce::int64) (extra + busy));
    EXPECT_EQ (delivery.getStatus().waiting, 0);
}
