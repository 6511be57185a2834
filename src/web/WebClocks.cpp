/*
 * Serves the clock page over the HTTP server and feeds its event stream from the workspace. apply
 * compares the workspace's web settings with the ones being served and restarts the server only
 * when they differ or it has stopped. The timer publishes snapshots only while the feed has
 * viewers and switches between the watched and idle periods. respond answers the server's
 * connection threads from the built-in page text and opens a feed stream for "/events".
 */
#include "WebClocks.h"

#include "model/ClockFace.h"
#include "web/ClockPage.h"

namespace
{
// Sent with every answer, the 404 included: no MIME sniffing, resources only from the page's own
// origin, no framing, no referrer and no caching.
const std::vector<std::pair<std::string, std::string>> commonHeaders {
    { "X-Content-Type-Options", "nosniff" },
    { "Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'" },
    { "Referrer-Policy", "no-referrer" },
    { "Cache-Control", "no-store" },
};

HttpServer::Response page (const std::string& contentType, const std::string& body)
{
    HttpServer::Response r;
    r.contentType = contentType;
    r.body = body;
    r.headers = commonHeaders;
    return r;
}
} // namespace

// The server calls back into respond on its own threads.
WebClocks::WebClocks (Workspace& workspaceToShow, std::function<int()> colourModeToUse, HttpServer::Limits limits)
    : workspace (workspaceToShow)
    , colourMode (std::move (colourModeToUse))
    , server ([this] (const std::string& method, const std::string& path)
              { return respond (method, path); },
              limits)
{
}

WebClocks::~WebClocks()
{
    stop();
}

void WebClocks::stop()
{
    // Stops publishing before the server and feed are shut down.
    stopTimer();
    // No new viewer, then every stream told to end, then the connections closed.
    server.stopAccepting();
    feed.close();
    server.stop();
    // Clears the closed flag once the old streams are gone, so streams opened after the next start
    // are not ended at once.
    feed.open();
    // Cleared so the next apply sees a difference and starts afresh.
    serving = {};
}

juce::Result WebClocks::apply()
{
    const auto wanted = workspace.getWebSettings();
    // Nothing to do when the settings are unchanged and the page is either off or still running; a
    // server that stopped under the same settings is started again.
    if (wanted == serving && (! wanted.enabled || server.isRunning()))
        return juce::Result::ok();

    stop();
    error.clear();
    if (! wanted.enabled)
        return juce::Result::ok();

    const auto started = server.start (wanted.ip, wanted.port);
    if (started.failed())
    {
        error = started.getErrorMessage();
        juce::Logger::writeToLog ("Web clocks not served: " + error);
        return started;
    }

    serving = wanted;
    // Logs the port the server actually bound.
    juce::Logger::writeToLog ("Web clocks served on " + (wanted.ip.isEmpty() ? juce::String ("every address") : wanted.ip) + " port " + juce::String (server.getBoundPort()));
    publish();
    // Starts idle; timerCallback shortens the period once someone watches.
    startTimer (idlePeriodMs);
    return juce::Result::ok();
}

HttpServer::Response WebClocks::respond (const std::string&, const std::string& path)
{
    // rfind with position 0 only matches at the start, so this is a prefix test; every module's
    // address gets the same document.
    if (path == "/" || path.rfind ("/module/", 0) == 0)
        return page ("text/html; charset=utf-8", ClockPage::html());
    if (path == "/clock.js")
        return page ("text/javascript; charset=utf-8", ClockPage::script());
    if (path == "/clock.css")
        return page ("text/css; charset=utf-8", ClockPage::style());
    if (path == "/events")
    {
        // The body stays empty; the stream supplies the events for as long as the connection
        // lasts.
        auto r = page ("text/event-stream; charset=utf-8", {});
        r.stream = feed.openStream();
        return r;
    }

    auto r = page ("text/plain; charset=utf-8", "Not found.\n");
    r.status = 404;
    return r;
}

void WebClocks::publish()
{
    std::vector<ClockFace> faces;
    // Inputs first, then outputs: this order is the index each clock event carries to the page.
    faces.reserve ((size_t) (workspace.getNumInputs() + workspace.getNumOutputs()));
    for (int i = 0; i < workspace.getNumInputs(); ++i)
        faces.push_back (ClockFace::of (workspace.getInput (i)));
    for (int i = 0; i < workspace.getNumOutputs(); ++i)
        faces.push_back (ClockFace::of (workspace.getOutput (i), workspace.getRoutings()));
    // An empty colour-mode function gives mode 0.
    feed.publish (std::move (faces), colourMode ? colourMode() : 0);
}

void WebClocks::timerCallback()
{
    const bool watched = feed.getViewerCount() > 0;
    if (watched)
        publish();

    // Example: a first viewer arriving changes the period from 200 to 10 ms; the timer is
    // restarted only when the period actually changes.
    const auto period = watched ? watchedPeriodMs : idlePeriodMs;
    if (getTimerInterval() != period)
        startTimer (period);
}
