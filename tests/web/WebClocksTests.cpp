#include <gtest/gtest.h>

#include <unistd.h>

#include "core/Timecode.h"
#include "model/Workspace.h"
#include "support/ArtNetTap.h"
#include "support/MessageLoop.h"
#include "support/NetworkNamespace.h"
#include "support/RawHttp.h"
#include "web/WebClocks.h"

// The page's server as a hostile network sees it: only its own files, read
// only, and every client bounded, while the timecode runs on untouched.
namespace
{
std::string get (const std::string& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: mirevo\r\nConnection: close\r\n\r\n";
}

std::string statusLine (const std::string& answer)
{
    return answer.substr (0, answer.find ("\r\n"));
}

struct Served
{
    Workspace workspace;
    WebClocks clocks;

    explicit Served (HttpServer::Limits limits = {})
        : clocks (
              workspace, []
              { return 3; },
              limits)
    {
        workspace.getWebSettings() = { true, "127.0.0.1", 0 };
    }
};
} // namespace

TEST (WebClocks, AnswersItsOwnFilesOnlyAndChangesNothing)
{
    Served served;
    ASSERT_TRUE (served.clocks.apply().wasOk()) << served.clocks.getError();
    const auto port = served.clocks.getBoundPort();
    ASSERT_GT (port, 0);

    struct Case
    {
        const char* name;
        std::string request;
        const char* status;
        const char* contains;
    };
    const std::string huge (64 * 1024, 'a');
    const Case cases[] = {
        { "the page", get ("/"), "HTTP/1.1 200", "<title>Mirevo clocks</title>" },
        { "one module's page", get ("/module/Stage%20left"), "HTTP/1.1 200", "<title>Mirevo clocks</title>" },
        { "its script", get ("/clock.js"), "HTTP/1.1 200", "new EventSource(\"/events\")" },
        { "its style", get ("/clock.css"), "HTTP/1.1 200", "body.mode-4" },
        { "a strict policy", get ("/"), "HTTP/1.1 200", "Content-Security-Policy: default-src 'self'" },
        { "HEAD of the stream", "HEAD /events HTTP/1.1\r\nHost: mirevo\r\nConnection: close\r\n\r\n", "HTTP/1.1 200", "text/event-stream" },
        { "a file of the machine", get ("/../../../../etc/passwd"), "HTTP/1.1 404", "Not found" },
        { "an escaped climb", get ("/%2e%2e/%2e%2e/etc/passwd"), "HTTP/1.1 404", "Not found" },
        { "a file that is not its own", get ("/index.html"), "HTTP/1.1 404", "Not found" },
        { "a post", "POST / HTTP/1.1\r\nHost: mirevo\r\nContent-Length: 4\r\nConnection: close\r\n\r\nplay", "HTTP/1.1 405", "Allow: GET, HEAD" },
        { "a put to the stream", "PUT /events HTTP/1.1\r\nHost: mirevo\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", "HTTP/1.1 405", "" },
        { "a get with a body", "GET / HTTP/1.1\r\nHost: mirevo\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", "HTTP/1.1 400", "" },
        { "an oversized header", "GET / HTTP/1.1\r\nHost: mirevo\r\nX-Big: " + huge + "\r\nConnection: close\r\n\r\n", "HTTP/1.1 4", "" },
        { "an oversized path", get ("/" + huge), "HTTP/1.1 4", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto answer = RawHttp::exchange (port, c.request);
        EXPECT_EQ (statusLine (answer).rfind (c.status, 0), 0u) << statusLine (answer);
        EXPECT_NE (answer.find (c.contains), std::string::npos) << answer.substr (0, 400);
        EXPECT_EQ (answer.find ("root:"), std::string::npos);
    }
    EXPECT_TRUE (served.workspace.isEmpty());

    // Noise that is no HTTP gets an error or the door, never an answer.
    const auto noise = RawHttp::exchange (port, std::string ("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n");
    EXPECT_EQ (noise.find ("200 OK"), std::string::npos);
}

// A flood of connections, idle half-open ones and a viewer that never reads:
// each costs one bounded connection, the rest are refused or timed out, the
// page is served again once they are gone, and the Art-Net output of the same
// workspace sends every label in order all along.
TEST (WebClocks, HostileClientsAreBoundedAndTheTimecodeRunsOn)
{
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();
    NetworkNamespace::Scope inside (ns);
    ASSERT_TRUE (inside.entered());

    HttpServer::Limits limits;
    limits.connections = 8;
    limits.connectionsPerAddress = 8;
    limits.idleTimeoutSeconds = 2;
    Served served (limits);

    auto* generator = served.workspace.addGenerator ("Show", 36'000'000, 36'000'000);
    WorkspaceOutput::Settings settings;
    settings.name = "Stage";
    settings.outputMode = SenderEngine::artNet;
    settings.frameRateIndex = 1;
    settings.fromDocument = true;
    auto* output = served.workspace.addOutput (settings);
    Routing routing;
    routing.input = generator;
    routing.output = &output->getEngine();
    routing.inputName = "Show";
    routing.outputName = "Stage";
    served.workspace.getRoutings().add (routing);
    ArtNetTap tap (ns);
    ASSERT_TRUE (tap.isBound());

    ASSERT_TRUE (served.clocks.apply().wasOk()) << served.clocks.getError();
    const auto port = served.clocks.getBoundPort();
    generator->play();

    // A viewer that asks for the stream and then never reads a byte.
    const int deaf = RawHttp::connectTo (port);
    ASSERT_TRUE (RawHttp::sendAll (deaf, get ("/events")));
    // Idle connections that never finish a request, far more than the limit.
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i)
        if (const int fd = RawHttp::connectTo (port); fd >= 0)
            idle.push_back (fd);
    ASSERT_TRUE (RawHttp::sendAll (idle.front(), "GET / HTTP/1.1\r\nHost: slo"));

    // Those beyond the limit are closed at once, not queued.
    int closedAtOnce = 0;
    for (size_t i = 1; i < idle.size(); ++i)
        closedAtOnce += RawHttp::closedWithin (idle[i], 300) ? 1 : 0;
    EXPECT_GE (closedAtOnce, (int) idle.size() - limits.connections);

    // The message thread keeps publishing through it, and the timeout frees the server for a real viewer.
    ASSERT_TRUE (runUntil ([&]
                           { return RawHttp::exchange (port, get ("/"), 1000).find ("200 OK") != std::string::npos; },
                           20'000))
        << "the page was never served again";
    EXPECT_TRUE (RawHttp::closedWithin (idle.front(), 10'000)) << "a request that never ends stays open";

    // Every label in order, while all of it went on.
    ASSERT_TRUE (runUntil ([&]
                           { return tap.count() >= 50; },
                           20'000));
    tap.stop();
    const auto arrivals = tap.arrivals();
    for (size_t i = 1; i < arrivals.size(); ++i)
        ASSERT_EQ (frameCountOf (arrivals[i].label, 25), frameCountOf (arrivals[i - 1].label, 25) + 1) << "at packet " << i;

    for (const int fd : idle)
        ::close (fd);
    ::close (deaf);
    generator->stop();
    served.clocks.stop();
    served.workspace.getRoutings().clear();
}
