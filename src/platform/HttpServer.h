#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

struct MHD_Daemon;

// A small HTTP server on libmicrohttpd for pages the program serves itself:
// GET and HEAD only, no request body, and bounds on everything a client
// controls (connections in all and per address, idle time, request size), so
// that a slow or hostile client costs one bounded connection and never
// reaches the rest of the program. Every connection has a thread of its own,
// which is what lets a stream wait for its next event; the handler and the
// streams run on those threads.
class HttpServer
{
public:
    struct Limits
    {
        int connections = 64;
        int connectionsPerAddress = 16;
        // A connection that moves no byte for this long is closed.
        int idleTimeoutSeconds = 30;
        // What one request may take in memory (its line and headers).
        size_t requestBytes = 16 * 1024;
    };

    // An endless body, written as it comes (chunked).
    class Stream
    {
    public:
        virtual ~Stream() = default;
        // Fills up to `capacity` bytes and returns how many; may wait for
        // something to write. Zero ends the response.
        virtual size_t read (char* buffer, size_t capacity) = 0;
    };

    struct Response
    {
        int status = 200;
        std::string contentType = "text/plain; charset=utf-8";
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // When set, the body is this stream instead.
        std::unique_ptr<Stream> stream;
    };

    // `path` is the request's path as sent (no query); `method` GET or HEAD.
    using Handler = std::function<Response (const std::string& method, const std::string& path)>;

    HttpServer (Handler handler, Limits limits);
    HttpServer() = delete;
    ~HttpServer();

    // Listens on `address` (empty: every address of the machine) at `port`
    // (0: any free port). Fails, saying why, when it cannot.
    juce::Result start (const juce::String& address, int port);
    // Stops accepting, then ends every connection; the streams must already
    // have been told to end (the owner does that between the two steps).
    void stopAccepting();
    void stop();

    bool isRunning() const noexcept { return daemon != nullptr; }
    int getBoundPort() const noexcept { return boundPort; }
    const Limits& getLimits() const noexcept { return limits; }

    // Requests refused for their method, their size or a body.
    int getRefusedCount() const noexcept { return refused.load(); }

private:
    struct Callbacks;

    Handler handler;
    Limits limits;
    MHD_Daemon* daemon = nullptr;
    int boundPort = -1;
    int quiescedSocket = -1;
    std::atomic<int> refused { 0 };

    JUCE_DECLARE_NON_COPYABLE (HttpServer)
};
