#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/ClockFace.h"
#include "platform/HttpServer.h"

// The clocks the web page shows, handed from the message thread to the
// page's connections: the message thread publishes what every module's clock
// shows now; each connection's own thread waits for a change and writes it as
// server-sent events, one small event per changed clock. A connection never
// holds up the message thread: the two share one pointer under a lock that is
// only ever held to swap or copy it.
class ClockFeed
{
public:
    // A comment line at least this often keeps proxies and the idle timeout from closing a quiet stream.
    static constexpr int keepAliveMs = 10'000;

    struct Snapshot
    {
        std::vector<ClockFace> faces;
        int colourMode = 0;
        std::uint64_t version = 0;
    };

    ClockFeed();
    ~ClockFeed();

    // Message thread. A face with no clock text keeps the text it had.
    void publish (std::vector<ClockFace> faces, int colourMode);
    std::shared_ptr<const Snapshot> current() const;

    // A new connection's event stream.
    std::unique_ptr<HttpServer::Stream> openStream();
    // Every stream ends at its next read, and new ones end at once, until it is opened again.
    void close();
    void open();
    // Connections reading the stream now.
    int getViewerCount() const noexcept { return viewers.load(); }

    // The events that bring a page from `before` (null: nothing) to `after`.
    static std::string eventsBetween (const Snapshot* before, const Snapshot& after);
    static std::string jsonString (const juce::String& text);

private:
    class EventStream;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<const Snapshot> latest;
    // Every publication, changed or not; guarded by `lock`.
    std::uint64_t publications = 0;
    bool closed = false;
    std::atomic<int> viewers { 0 };

    JUCE_DECLARE_NON_COPYABLE (ClockFeed)
};
