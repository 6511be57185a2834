/*
 * Serves GET and HEAD on libmicrohttpd with one thread per connection. The daemon calls
 * Callbacks::access twice per request: on the first call, with headers only, it refuses other
 * methods and any announced body; on the next it asks the owner's handler for a Response and
 * queues either a copied body or a Stream, which the daemon reads in chunks through readStream and
 * deletes through endStream. start builds the daemon from Limits and reads back the port actually
 * bound; stopAccepting and then stop shut it down in two steps.
 */
#include "HttpServer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Deep enough for a handler and a stream; a thread per connection keeps it small.
constexpr size_t connectionStackBytes = 256 * 1024;
// Each chunk a stream writes at a time.
constexpr size_t streamBlockBytes = 1024;

// The body is copied into the response, and destroying it after queueing only drops this reference
// while the daemon keeps it until sent.
MHD_Result queue (MHD_Connection* connection, int status, const std::string& contentType, const std::string& body,
                  const std::vector<std::pair<std::string, std::string>>& headers = {})
{
    auto* response = MHD_create_response_from_buffer (body.size(), const_cast<char*> (body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    MHD_add_response_header (response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.c_str());
    for (const auto& [name, value] : headers)
        MHD_add_response_header (response, name.c_str(), value.c_str());
    const auto result = MHD_queue_response (connection, (unsigned int) status, response);
    MHD_destroy_response (response);
    return result;
}
} // namespace

struct HttpServer::Callbacks
{
    static MHD_Result access (void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char*, size_t* uploadSize, void** requestState)
    {
        auto& server = *static_cast<HttpServer*> (self);

        // The first call carries the headers only: everything is decided on it.
        static int headersSeen;
        // A null request state marks the first call; pointing it at a static marker makes later
        // calls skip the checks.
        if (*requestState == nullptr)
        {
            *requestState = &headersSeen;
            const std::string verb (method);
            if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
            {
                ++server.refused;
                return queue (connection, MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8", "Only GET and HEAD.\n", { { MHD_HTTP_HEADER_ALLOW, "GET, HEAD" } });
            }
            // Nothing here takes a body; one announced is refused before it is read.
            if (MHD_lookup_connection_value (connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH) != nullptr || MHD_lookup_connection_value (connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr)
            {
                // Even "Content-Length: 0" is refused; the connection is closed so that an unread
                // body is not taken for the next request.
                ++server.refused;
                return queue (connection, MHD_HTTP_BAD_REQUEST, "text/plain; charset=utf-8", "No request body.\n", { { MHD_HTTP_HEADER_CONNECTION, "close" } });
            }
            return MHD_YES;
        }

        // Upload data reaching a later call ends the connection.
        if (*uploadSize != 0)
        {
            *uploadSize = 0;
            return MHD_NO;
        }

        const bool head = std::strcmp (method, MHD_HTTP_METHOD_HEAD) == 0;
        Response response;
        try
        {
            // An exception from the handler is answered with 500 and never reaches the daemon's C
            // code.
            response = server.handler (method, url != nullptr ? url : "");
        }
        catch (...)
        {
            return queue (connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "text/plain; charset=utf-8", "Internal error.\n");
        }

        // A HEAD request never reads a stream; the stream is destroyed with response when this
        // returns.
        if (response.stream == nullptr || head)
            return queue (connection, response.status, response.contentType, response.body, response.headers);

        // From here the daemon owns the stream and frees it through endStream; if the response
        // cannot be made it is deleted here instead.
        auto* stream = response.stream.release();
        // MHD_SIZE_UNKNOWN makes the body chunked, read at most streamBlockBytes at a time.
        auto* body = MHD_create_response_from_callback (MHD_SIZE_UNKNOWN, streamBlockBytes, &readStream, stream, &endStream);
        if (body == nullptr)
        {
            delete stream;
            return MHD_NO;
        }
        MHD_add_response_header (body, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
        for (const auto& [name, value] : response.headers)
            MHD_add_response_header (body, name.c_str(), value.c_str());
        const auto result = MHD_queue_response (connection, (unsigned int) response.status, body);
        MHD_destroy_response (body);
        return result;
    }

    static ssize_t readStream (void* stream, uint64_t, char* buffer, size_t capacity)
    {
        const auto n = static_cast<Stream*> (stream)->read (buffer, capacity);
        // A zero read ends the response, as Stream promises.
        return n == 0 ? MHD_CONTENT_READER_END_OF_STREAM : (ssize_t) n;
    }

    static void endStream (void* stream)
    {
        delete static_cast<Stream*> (stream);
    }
};

HttpServer::HttpServer (Handler handlerToUse, Limits limitsToUse)
    : handler (std::move (handlerToUse))
    , limits (limitsToUse)
{
}

HttpServer::~HttpServer()
{
    stop();
}

juce::Result HttpServer::start (const juce::String& address, int port)
{
    // Stopping first lets start be called on a running server to restart it.
    stop();

    if (port < 0 || port > 65535)
        return juce::Result::fail ("the port " + juce::String (port) + " is not between 0 and 65535");

    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons ((uint16_t) port);
    where.sin_addr.s_addr = htonl (INADDR_ANY);
    if (address.isNotEmpty() && ::inet_pton (AF_INET, address.toRawUTF8(), &where.sin_addr) != 1)
        return juce::Result::fail ("\"" + address + "\" is not an IPv4 address");

    // Cleared so the message adds a system reason only when the failed start set one.
    errno = 0;
    daemon = MHD_start_daemon (MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC,
                               (uint16_t) port, nullptr, nullptr, &Callbacks::access, this,
                               MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*> (&where),
                               MHD_OPTION_CONNECTION_LIMIT, (unsigned int) limits.connections,
                               MHD_OPTION_PER_IP_CONNECTION_LIMIT, (unsigned int) limits.connectionsPerAddress,
                               MHD_OPTION_CONNECTION_TIMEOUT, (unsigned int) limits.idleTimeoutSeconds,
                               MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.requestBytes,
                               MHD_OPTION_THREAD_STACK_SIZE, connectionStackBytes,
                               // A restart binds again at once, while the last connections still wait out TIME_WAIT.
                               MHD_OPTION_LISTENING_ADDRESS_REUSE, (unsigned int) 1,
                               MHD_OPTION_END);
    if (daemon == nullptr)
    {
        const auto error = errno;
        return juce::Result::fail ("nothing could listen on " + (address.isEmpty() ? juce::String ("every address") : address) + " port " + juce::String (port) + (error != 0 ? ": " + juce::String (std::strerror (error)) : juce::String()));
    }

    boundPort = port;
    // With port 0 the kernel picks a free port, read back here from the listening socket; if that
    // fails the requested port is kept.
    if (const auto* info = MHD_get_daemon_info (daemon, MHD_DAEMON_INFO_LISTEN_FD))
    {
        sockaddr_in bound {};
        socklen_t length = sizeof (bound);
        if (::getsockname (info->listen_fd, reinterpret_cast<sockaddr*> (&bound), &length) == 0)
            boundPort = ntohs (bound.sin_port);
    }
    return juce::Result::ok();
}

void HttpServer::stopAccepting()
{
    // The check makes a second call do nothing; a failed quiesce leaves -1 so a later call can try
    // again.
    if (daemon != nullptr && quiescedSocket < 0)
        quiescedSocket = MHD_quiesce_daemon (daemon);
}

void HttpServer::stop()
{
    if (daemon == nullptr)
        return;
    MHD_stop_daemon (daemon);
    daemon = nullptr;
    // A quiesced daemon leaves its listening socket to its owner.
    if (quiescedSocket >= 0)
        ::close (quiescedSocket);
    // Reset together with boundPort so a later start and stopAccepting begin afresh.
    quiescedSocket = -1;
    boundPort = -1;
}
