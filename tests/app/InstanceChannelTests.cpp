/*
 * Exercises the single-instance channel over a Unix domain socket: which message bytes count as
 * text, which text names a document, how the socket file is cleaned up or taken over, and how idle
 * connections are bounded. RawPeer connects as a raw client to send arbitrary bytes, and
 * socketExists inspects the socket file itself. Received collects delivered messages so a test can
 * wait on them. The channel must be listening before any peer connects. Deliveries are waited for
 * through runUntil rather than checked as soon as sendToRunning returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/InstanceChannel.h"
#include "app/TimecodeApplication.h"
#include "support/CapturingLogger.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

namespace
{
// Value-initialising keeps sun_path zeroed, and copying at most its size minus one bytes leaves a
// final NUL in place even for a path that is too long.
sockaddr_un addressOf (const juce::File& file)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName().toStdString();
    std::memcpy (address.sun_path, path.c_str(), std::min (path.size(), sizeof (address.sun_path) - 1));
    return address;
}

// A connected peer that sends what a test gives it, byte for byte.
struct RawPeer
{
    int fd = -1;

    // On a failed socket or connect, fd ends as -1, so connected() reports false and the
    // destructor closes nothing.
    explicit RawPeer (const juce::File& socketFile)
    {
        const auto address = addressOf (socketFile);
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            fd = -1;
        }
    }
    ~RawPeer()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool connected() const { return fd >= 0; }

    // Sends the bytes and ends the message; true when the program answered it.
    bool send (const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a write to a connection the program already closed into an error
        // instead of a SIGPIPE. Shutting down the write side marks the end of the message for the
        // reader.
        if (::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != (ssize_t) bytes.size() || ::shutdown (fd, SHUT_WR) != 0)
            return false;
        pollfd p { fd, POLLIN, 0 };
        char answer = 0;
        // Waits up to 5000 ms for a single answer byte. A close by the program makes recv return
        // 0, so a refused message yields false.
        return ::poll (&p, 1, 5000) == 1 && ::recv (fd, &answer, 1, 0) == 1;
    }

    // True when the program closed the connection within the wait.
    bool closedByProgram (int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };
        char byte = 0;
        // Readable plus a zero-byte recv means end of stream; MSG_DONTWAIT keeps the read from
        // blocking in any case.
        return ::poll (&p, 1, timeoutMs) == 1 && ::recv (fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
};

// lstat does not follow a symbolic link, so only a socket file at the path itself counts.
bool socketExists (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
}

struct Received
{
    juce::StringArray messages;
    // The lambda captures this, so the Received must outlive the channel it is given to; each test
    // declares it before the channel.
    std::function<void (const juce::String&)> collector()
    {
        return [this] (const juce::String& m)
        { messages.add (m); };
    }
    // Passes the check and 5000 to runUntil and is true once the message is among those collected.
    bool waitFor (const juce::String& message)
    {
        return runUntil ([&]
                         { return messages.contains (message); },
                         5000);
    }
};
} // namespace

TEST (InstanceChannel, MessagesThatAreNoTextAreRefusedWithALogLine)
{
    using namespace std::string_literals;
    // logged is the text that the single log line must contain when the bytes are refused.
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged; // nullptr: accepted
    };
    // "embeddedNul" uses a std::string literal, so the NUL and the bytes after it stay in the
    // string; a plain literal would stop at the NUL. "tooLong" is one byte over longestMessage.
    const Case cases[] = {
        { "path", "/home/show/Caf\xc3\xa9.orvmv", nullptr },
        { "empty", "", nullptr },
        { "invalidUtf8", "/show/\xff\xfe\x80.orvmv", "not UTF-8 text" },
        { "embeddedNul", "/show\0/x.orvmv"s, "not UTF-8 text" },
        { "surrogate", "\xed\xa0\x80", "not UTF-8 text" },
        { "tooLong", std::string (InstanceChannel::longestMessage + 1, 'a'), "more than 4096 bytes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CapturingLogger log;
        const auto text = InstanceChannel::textOfMessage (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text.has_value(), c.logged == nullptr);
        if (c.logged == nullptr)
        {
            // An accepted message comes back byte for byte, and accepting it logs nothing.
            EXPECT_EQ (text->toStdString(), c.bytes);
            EXPECT_TRUE (log.getLines().isEmpty());
        }
        else
        {
            // A refusal logs exactly one line.
            ASSERT_EQ (log.getLines().size(), 1);
            EXPECT_TRUE (log.getLines()[0].contains (c.logged)) << log.getLines()[0];
        }
    }
}

TEST (InstanceChannel, TheDocumentOfAMessageIsAnAbsolutePathOrNone)
{
    struct Case
    {
        const char* message;
        const char* document; // empty: none
    };
    // Only a plain absolute path names a document. A quoted path, a relative one or one led by a
    // tilde gives an empty File, whose full path is the empty string. Spaces and dots inside a
    // path are kept.
    const Case cases[] = {
        { "", "" },
        { "/shows/Gala 24.12.orvmv", "/shows/Gala 24.12.orvmv" },
        { "\"/shows/quoted.orvmv\"", "" },
        { "relative.orvmv", "" },
        { "~/show.orvmv", "" },
        { "/../~\x1b\x1b", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TimecodeApplication::documentFromMessage (c.message).getFullPathName(), juce::String (c.document)) << c.message;
}

TEST (InstanceChannel, RefusedBytesGetNoAnswerAndTheChannelKeepsServing)
{
    TempFolder temp;
    const auto socketFile = temp.child (".instance");
    Received received;
    InstanceChannel channel (socketFile);
    ASSERT_TRUE (channel.listen (received.collector()).wasOk());

    // A fixed seed makes the twenty random messages the same on every run.
    juce::Random random (21);
    for (int i = 0; i < 20; ++i)
    {
        // Led by a byte that no UTF-8 text holds, whatever follows.
        std::string bytes (1 + (size_t) random.nextInt (300), '\xff');
        for (size_t b = 1; b < bytes.size(); ++b)
            bytes[b] = (char) random.nextInt (256);
        RawPeer peer (socketFile);
        ASSERT_TRUE (peer.connected());
        // A refused message gets no answer byte, so send returns false.
        EXPECT_FALSE (peer.send (bytes)) << "answered bytes that are no text";
    }

    // The same channel still takes a valid hand-over after twenty refused connections.
    EXPECT_TRUE (InstanceChannel::sendToRunning (socketFile, "/shows/after.orvmv"));
    EXPECT_TRUE (received.waitFor ("/shows/after.orvmv"));
    // Deliveries keep their order: a refused message would have come first.
    EXPECT_EQ (received.messages, juce::StringArray ("/shows/after.orvmv"));
}

TEST (InstanceChannel, TheSocketIsRemovedAtTheEndAndAStaleOneIsReplaced)
{
    TempFolder temp;
    const auto socketFile = temp.child (".instance");

    // A clean end removes the socket, so the next program can take the channel.
    {
        InstanceChannel first (socketFile);
        ASSERT_TRUE (first.listen ([] (const juce::String&) {}).wasOk());
        EXPECT_TRUE (socketExists (socketFile));
    }
    EXPECT_FALSE (socketExists (socketFile)) << "the socket stayed after its program ended";

    // A program that was killed leaves its socket behind, with nobody serving it.
    {
        const auto address = addressOf (socketFile);
        // Binding without listening and then closing leaves a socket file that nobody accepts on,
        // as a killed program would.
        const int stale = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ (::bind (stale, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (stale);
        ASSERT_TRUE (socketExists (socketFile));
    }

    Received received;
    InstanceChannel next (socketFile);
    // bind refuses a path that already exists, so a successful listen here means the stale file
    // was dealt with first.
    ASSERT_TRUE (next.listen (received.collector()).wasOk()) << "a stale socket kept the channel closed";
    EXPECT_TRUE (InstanceChannel::sendToRunning (socketFile, "/shows/a.orvmv"));
    EXPECT_TRUE (received.waitFor ("/shows/a.orvmv"));

    // A socket that a program still serves is never taken from it, and the
    // program that could not listen leaves it in place at its end.
    {
        InstanceChannel intruder (socketFile);
        // The live socket still accepts connections, so the intruder's listen must fail rather
        // than replace it.
        EXPECT_FALSE (intruder.listen ([] (const juce::String&) {}).wasOk());
    }
    // The intruder's destructor ran at the end of its block and left the served socket in place.
    EXPECT_TRUE (socketExists (socketFile));
    EXPECT_TRUE (InstanceChannel::sendToRunning (socketFile, "/shows/b.orvmv"));
    EXPECT_TRUE (received.waitFor ("/shows/b.orvmv"));
}

TEST (InstanceChannel, IdleConnectionsNeitherBlockAHandOverNorStayOpen)
{
    TempFolder temp;
    const auto socketFile = temp.child (".instance");
    Received received;
    // A short per-peer timeout lets the test wait a few multiples of it.
    const int peerTimeoutMs = 300;
    InstanceChannel channel (socketFile, peerTimeoutMs);
    ASSERT_TRUE (channel.listen (received.collector()).wasOk());

    std::vector<std::unique_ptr<RawPeer>> idle;
    // Four more idle peers than the channel's peer limit, none of which ever sends.
    for (int i = 0; i < InstanceChannel::maximumPeers + 4; ++i)
    {
        idle.push_back (std::make_unique<RawPeer> (socketFile));
        ASSERT_TRUE (idle.back()->connected());
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (InstanceChannel::sendToRunning (socketFile, "/shows/real.orvmv"));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    // The hand-over must finish in under one peer timeout, so it cannot have waited for any idle
    // peer to time out first.
    EXPECT_LT (took, peerTimeoutMs) << "the hand-over waited for idle connections";
    EXPECT_TRUE (received.waitFor ("/shows/real.orvmv"));

    // Every idle peer is closed by its deadline (or earlier, to make room).
    for (auto& peer : idle)
        EXPECT_TRUE (peer->closedByProgram (10 * peerTimeoutMs));
}
