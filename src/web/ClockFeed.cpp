/*
 * Hands clock snapshots from the message thread to each web connection as server-sent events.
 * publish builds an immutable Snapshot, gives it a new version only when something differs, and
 * swaps it into `latest` under `lock`. It then wakes every EventStream through `changed`. Each
 * stream runs on its connection's thread and waits on that condition. It copies the shared pointer
 * out and turns the difference from the snapshot it last showed into text with eventsBetween.
 * `publications` counts every publish, changed or not, so a new stream can tell whether a snapshot
 * appeared after it joined.
 */
#include "ClockFeed.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// A layout is the colour mode plus each face's name and side, in order; clock text, rate and state
// do not count.
bool sameLayout (const ClockFeed::Snapshot& a, const ClockFeed::Snapshot& b)
{
    if (a.colourMode != b.colourMode || a.faces.size() != b.faces.size())
        return false;
    for (size_t i = 0; i < a.faces.size(); ++i)
        if (a.faces[i].name != b.faces[i].name || a.faces[i].isOutput != b.faces[i].isOutput)
            return false;
    return true;
}

// `i` is the face's position in the layout, which the page uses to find its card; all text goes
// through jsonString.
std::string clockEvent (size_t index, const ClockFace& face)
{
    return "event: clock\ndata: {\"i\":" + std::to_string (index) + ",\"clock\":" + ClockFeed::jsonString (face.clock) + ",\"rate\":" + ClockFeed::jsonString (face.rate) + ",\"state\":" + std::to_string (face.state) + ",\"follows\":" + ClockFeed::jsonString (face.follows) + "}\n\n";
}
} // namespace

//==============================================================================
// One connection's stream: what it has sent, and what it still has to.
class ClockFeed::EventStream : public HttpServer::Stream
{
public:
    explicit EventStream (ClockFeed& f)
        : feed (f)
    {
        {
            // Nobody may have been watching: what was published last can be
            // any age, so this viewer starts with the next publication.
            std::lock_guard<std::mutex> held (feed.lock);
            // Read under the lock so it agrees with the counter that publish increments under the
            // same lock.
            joinedAfter = feed.publications;
        }
        ++feed.viewers;
        // A lost connection is tried again after a second.
        pending = "retry: 1000\n\n";
    }

    ~EventStream() override { --feed.viewers; }

    size_t read (char* buffer, size_t capacity) override
    {
        // Refills only once everything pending has been sent; returning 0 ends the connection's
        // stream.
        while (pending.size() <= sent)
        {
            pending.clear();
            sent = 0;
            if (! waitForChange())
                return 0;
        }

        // Example: 30 pending bytes with a capacity of 16 go out as 16 bytes, then 14, and only
        // then does the next read wait for a change.
        const auto n = std::min (capacity, pending.size() - sent);
        std::memcpy (buffer, pending.data() + sent, n);
        sent += n;
        return n;
    }

private:
    // Fills `pending` with what changed, or a keep-alive; false once the feed is closed.
    bool waitForChange()
    {
        std::shared_ptr<const Snapshot> next;
        {
            std::unique_lock<std::mutex> held (feed.lock);
            // 0 means nothing shown yet; versions start at 1, so any snapshot counts as new
            // against it.
            const auto seen = shown != nullptr ? shown->version : 0;
            // Before its first picture a stream takes a snapshot only if it was published after
            // the stream joined; once something is shown, every newer version counts.
            const auto fresh = [&]
            { return shown != nullptr || feed.publications > joinedAfter; };
            // Wakes on close, on a fresh snapshot with a different version, or after keepAliveMs
            // with neither.
            feed.changed.wait_for (held, std::chrono::milliseconds (keepAliveMs), [&]
                                   { return feed.closed || (fresh() && feed.latest != nullptr && feed.latest->version != seen); });
            if (feed.closed)
                return false;
            if (fresh())
                next = feed.latest;
        }

        // A timeout, or no snapshot yet, sends a comment line so the connection carries traffic.
        if (next == nullptr || (shown != nullptr && next->version == shown->version))
        {
            pending = ": keep-alive\n\n";
            return true;
        }

        // With nothing shown yet, `shown.get()` is null, so the layout and every clock are sent.
        pending = eventsBetween (shown.get(), *next);
        shown = std::move (next);
        // An empty difference would send read back to waiting; this comment line gives it bytes to
        // send instead.
        if (pending.empty())
            pending = ": unchanged\n\n";
        return true;
    }

    ClockFeed& feed;
    std::uint64_t joinedAfter = 0;
    std::shared_ptr<const Snapshot> shown;
    std::string pending;
    size_t sent = 0;
};

//==============================================================================
ClockFeed::ClockFeed() = default;

ClockFeed::~ClockFeed()
{
    close();
}

// Empty clock text is filled from the previous face with the same name and side. The result is
// then compared with the previous snapshot. Only a difference costs a new version and a new
// snapshot; otherwise only the publication counter moves.
void ClockFeed::publish (std::vector<ClockFace> faces, int colourMode)
{
    auto before = current();
    auto next = std::make_shared<Snapshot>();
    next->faces = std::move (faces);
    next->colourMode = colourMode;

    if (before != nullptr)
    {
        // An engine with nothing new to show keeps its clock as it was.
        for (auto& face : next->faces)
            if (face.clock.isEmpty())
                for (const auto& old : before->faces)
                    if (old.name == face.name && old.isOutput == face.isOutput)
                        face.clock = old.clock;

        // Compared after the fill, so a face whose only change is empty clock text does not make a
        // new version.
        if (before->faces == next->faces && before->colourMode == colourMode)
        {
            // Nothing new, but it is now: a viewer waiting for its first
            // picture takes this one.
            {
                std::lock_guard<std::mutex> held (lock);
                ++publications;
            }
            changed.notify_all();
            return;
        }
    }

    // The first snapshot is version 1, so it never equals the 0 that a stream with nothing shown
    // compares against.
    next->version = before != nullptr ? before->version + 1 : 1;
    {
        std::lock_guard<std::mutex> held (lock);
        latest = std::move (next);
        ++publications;
    }
    changed.notify_all();
}

std::shared_ptr<const ClockFeed::Snapshot> ClockFeed::current() const
{
    std::lock_guard<std::mutex> held (lock);
    return latest;
}

std::unique_ptr<HttpServer::Stream> ClockFeed::openStream()
{
    return std::make_unique<EventStream> (*this);
}

void ClockFeed::close()
{
    {
        std::lock_guard<std::mutex> held (lock);
        // Set under the lock before the notify, so a stream checking its wait condition cannot
        // miss it.
        closed = true;
    }
    changed.notify_all();
}

void ClockFeed::open()
{
    std::lock_guard<std::mutex> held (lock);
    closed = false;
}

// A changed layout, or no earlier snapshot, sends the layout first and then every clock. Otherwise
// sameLayout has made the face counts equal, and only faces that differ at the same index are
// sent.
std::string ClockFeed::eventsBetween (const Snapshot* before, const Snapshot& after)
{
    std::string events;
    if (before == nullptr || ! sameLayout (*before, after))
    {
        events = "event: layout\ndata: {\"mode\":" + std::to_string (after.colourMode) + ",\"modules\":[";
        for (size_t i = 0; i < after.faces.size(); ++i)
            events += std::string (i > 0 ? "," : "") + "{\"name\":" + jsonString (after.faces[i].name) + ",\"output\":" + (after.faces[i].isOutput ? "true" : "false") + "}";
        events += "]}\n\n";
        before = nullptr;
    }

    for (size_t i = 0; i < after.faces.size(); ++i)
        if (before == nullptr || ! (before->faces[i] == after.faces[i]))
            events += clockEvent (i, after.faces[i]);
    return events;
}

std::string ClockFeed::jsonString (const juce::String& text)
{
    std::string out = "\"";
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (c == '"' || c == '\\')
            out += { '\\', (char) c };
        else if (c < 0x20 || c == 0x7f)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += (char) c;
    }
    return out + "\"";
}
