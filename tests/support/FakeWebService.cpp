/*
 * Runs a small HTTP server on loopback for tests, with one thread that accepts connections and one
 * worker thread for each connection it takes on. A worker reads the whole request, records it and
 * copies the reply scripted for its path under the lock, then sends that reply with the lock
 * released. The test's thread scripts replies and reads the record through the same lock. Stalls,
 * silences and delays wait on one shared event, which releaseStalls and the destructor signal.
 */
#include "support/FakeWebService.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <list>
#include <map>
#include <stdexcept>
#include <thread>

namespace fervor::test
{
namespace
{
constexpr int maxOpenConnections = 32;
constexpr int maxHeaderBytes = 64 * 1024;
constexpr int maxBodyBytes = 16 * 1024 * 1024;
// Limits each single wait for a socket, not a whole request: a client that keeps sending or taking
// bytes may need longer in total.
constexpr int socketWaitMs = 5000;

// Turns "+" into a space as well as decoding the percent escapes, as form text needs.
juce::String decodeFormText (const juce::String& text)
{
    return juce::URL::removeEscapeChars (text);
}

// Splits at "&" and "=" before decoding, so an escaped separator stays inside its value. Order and
// duplicates are kept: "a=1&b&a=2" gives a=1, b with an empty value, and a=2.
std::vector<std::pair<juce::String, juce::String>> parseFormFields (const juce::String& text)
{
    std::vector<std::pair<juce::String, juce::String>> fields;

    for (const auto& pair : juce::StringArray::fromTokens (text, "&", {}))
    {
        if (pair.isEmpty())
            continue;

        fields.emplace_back (decodeFormText (pair.upToFirstOccurrenceOf ("=", false, false)),
                             decodeFormText (pair.fromFirstOccurrenceOf ("=", false, false)));
    }

    return fields;
}

juce::String headerParameter (const juce::String& header, const juce::String& name)
{
    const auto start = header.indexOfIgnoreCase (name + "=\"");

    if (start < 0)
        return {};

    // The 2 skips the equals sign and the opening quote.
    return header.substring (start + name.length() + 2).upToFirstOccurrenceOf ("\"", false, false);
}

/** Splits a multipart body into its fields and file parts, in order. */
void parseMultipart (const juce::MemoryBlock& body, const juce::String& boundary, FakeWebService::Request& request)
{
    // The body is searched as a std::string of known length because file data may contain zero
    // bytes. With boundary "b", the body "--b", CRLF, "H", CRLF CRLF, "hi", CRLF, "--b--" has its
    // headers at 5, headersEnd at 6, content from 10 and next at 12; position then becomes 14 and
    // the closing "--" is found at 17.
    const auto delimiter = ("--" + boundary).toStdString();
    const std::string data (static_cast<const char*> (body.getData()), body.getSize());

    auto position = data.find (delimiter);

    while (position != std::string::npos)
    {
        auto partStart = position + delimiter.size();

        // Two dashes right after the delimiter mark the end of the whole body.
        if (data.compare (partStart, 2, "--") == 0)
            break;

        partStart += 2; // CRLF after the delimiter
        const auto headersEnd = data.find ("\r\n\r\n", partStart);
        // The CRLF before a delimiter belongs to the delimiter, so searching for both together
        // keeps it out of the content.
        const auto next = data.find ("\r\n" + delimiter, partStart);

        // A part that is cut short ends the parsing; the parts before it stay in the request.
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            break;

        const juce::String headers (data.substr (partStart, headersEnd - partStart));
        const auto content = data.substr (headersEnd + 4, next - (headersEnd + 4));

        juce::String disposition, contentType;

        for (const auto& line : juce::StringArray::fromLines (headers))
        {
            if (line.startsWithIgnoreCase ("Content-Disposition:"))
                disposition = line;
            else if (line.startsWithIgnoreCase ("Content-Type:"))
                contentType = line.fromFirstOccurrenceOf (":", false, false).trim();
        }

        const auto name = headerParameter (disposition, "name");

        // The presence of a file name, even an empty one, makes a part a file; its bytes are kept
        // as sent, while a plain field is read as UTF-8 text.
        if (disposition.containsIgnoreCase ("filename=\""))
            request.files.push_back ({ name, headerParameter (disposition, "filename"), contentType,
                                       juce::MemoryBlock (content.data(), content.size()) });
        else
            request.fields.emplace_back (name, juce::String::fromUTF8 (content.data(), (int) content.size()));

        // Steps over the CRLF to the delimiter itself, where the next round begins.
        position = next + 2;
    }
}
} // namespace

//==============================================================================
juce::StringArray FakeWebService::Request::fieldNames() const
{
    juce::StringArray names;

    for (const auto& f : fields)
        names.add (f.first);

    return names;
}

// A missing field and an empty one both give an empty string; hasField tells them apart.
juce::String FakeWebService::Request::field (const juce::String& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;

    return {};
}

bool FakeWebService::Request::hasField (const juce::String& name) const
{
    return fieldNames().contains (name);
}

FakeWebService::Reply FakeWebService::Reply::json (const juce::String& text, int delay)
{
    Reply reply;
    // The byte count leaves out the string's terminating zero, so it is not sent as part of the
    // body.
    reply.body = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    reply.delayMs = delay;
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::bytes (const juce::MemoryBlock& data, int status)
{
    Reply reply;
    reply.body = juce::MemoryBlock (data);   // the framework's copy-assignment of an empty block is not safe
    reply.status = status;
    reply.contentType = "application/octet-stream";
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::stalled (int bodyBytes)
{
    Reply reply;
    reply.mode = Mode::stall;
    // The body is filled with zeros; bodyBytes must not be negative, as it is cast to an unsigned
    // size.
    reply.body.setSize ((size_t) bodyBytes, true);
    reply.contentType = "application/octet-stream";
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::silent()
{
    Reply reply;
    reply.mode = Mode::silent;
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::closed()
{
    Reply reply;
    reply.mode = Mode::close;
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::trickled (int pace, int bodyBytes)
{
    Reply reply;
    reply.mode = Mode::trickle;
    reply.body.setSize ((size_t) bodyBytes, true);
    reply.bytesPerSecond = std::max (1, pace);
    reply.contentType = "application/octet-stream";
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::unannounced (const juce::MemoryBlock& data)
{
    auto reply = bytes (data);
    reply.announceLength = false;
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::streamed (juce::int64 bodyBytes, bool announce)
{
    Reply reply;
    reply.mode = Mode::stream;
    reply.streamBytes = std::max<juce::int64> (0, bodyBytes);
    reply.announceLength = announce;
    reply.contentType = "application/octet-stream";
    return reply;
}

FakeWebService::Reply FakeWebService::Reply::redirect (const juce::String& where, int status)
{
    Reply reply;
    reply.status = status;
    reply.location = where;
    // No type is sent because there is no body; the length is still announced, as 0.
    reply.contentType = {};
    return reply;
}

//==============================================================================
struct FakeWebService::Impl : private juce::Thread
{
    Impl (int maxRequestsToServe, int maxWait)
        : juce::Thread ("fake web service"), maxRequests (maxRequestsToServe), maxWaitMs (maxWait)
    {
        // A client that gives up closes its end while a reply is still being written: that
        // write must fail, not end the test process.
        std::signal (SIGPIPE, SIG_IGN);

        // Port 0 lets the system choose a free port. Listening starts before the thread does, so
        // the port is known and clients can connect once the constructor returns.
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("the fake web service cannot listen on 127.0.0.1");

        startThread();
    }

    // The order matters. The exit flag is set first, so that workers woken by the event see it and
    // send nothing more; closing the listener ends the acceptor's wait. Only when the acceptor has
    // stopped may this thread walk the connection list, which has no lock, and join the workers
    // before the members they use are destroyed.
    ~Impl() override
    {
        signalThreadShouldExit();
        released.signal();
        listener.close();
        stopThread (10000);

        for (auto& c : connections)
            c.worker.join();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());

            if (socket == nullptr || threadShouldExit())
                continue;

            // Finished workers are joined here, at the next connection, so the list does not grow
            // with the number of requests.
            reapFinishedConnections();

            // Only this thread raises openConnections, so the limit holds without a lock. The
            // check of served is an early one: workers still reading have not counted theirs yet,
            // so handle checks again.
            if (openConnections.load() >= maxOpenConnections || served.load() >= maxRequests)
                continue;   // closed unserved

            ++openConnections;
            connections.emplace_back();
            // The worker keeps this reference. A std::list leaves its entries in place when others
            // are added or erased, which a vector would not.
            auto& connection = connections.back();
            connection.worker = std::thread ([this, &connection, s = socket.release()]
            {
                std::unique_ptr<juce::StreamingSocket> owned (s);
                handle (*owned);
                owned->close();
                --openConnections;
                // Set last: once it is true the worker no longer touches its entry, and the
                // acceptor may join the thread and erase it.
                connection.done = true;
            });
        }
    }

    void reapFinishedConnections()
    {
        for (auto it = connections.begin(); it != connections.end();)
        {
            if (it->done.load())
            {
                it->worker.join();
                it = connections.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Appends what has arrived, at most 8192 bytes, without waiting for a full buffer. False means
    // that nothing came within socketWaitMs, the client closed its end or the read failed.
    bool readSome (juce::StreamingSocket& socket, juce::MemoryBlock& into)
    {
        if (socket.waitUntilReady (true, socketWaitMs) != 1)
            return false;

        char buffer[8192];
        const auto n = socket.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return false;

        into.append (buffer, (size_t) n);
        return true;
    }

    void writeText (juce::StreamingSocket& socket, const juce::String& text)
    {
        writeAll (socket, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    /** A socket takes a large block in parts, and may be full for a while: every byte goes (true),
        or the client has gone (or taken nothing for socketWaitMs). */
    static bool writeAll (juce::StreamingSocket& socket, const char* data, int numBytes)
    {
        while (numBytes > 0)
        {
            const auto n = socket.write (data, numBytes);

            if (n <= 0)
            {
                if (socket.waitUntilReady (false, socketWaitMs) != 1)
                    return false;

                continue;
            }

            data += n;
            numBytes -= n;
        }

        return true;
    }

    // Takes one request from its first byte to the reply. A return before the request is recorded
    // leaves no trace of it, and the worker then closes the socket without an answer.
    void handle (juce::StreamingSocket& socket)
    {
        juce::MemoryBlock received;
        std::string::size_type headerEnd = std::string::npos;

        // The whole buffer is searched after each read, because the blank line may be split
        // between two reads. The size is checked before reading, so the buffer can pass the limit
        // by one read: 65536 + 8192 = 73728 bytes at most.
        while (headerEnd == std::string::npos)
        {
            if ((int) received.getSize() > maxHeaderBytes || ! readSome (socket, received))
                return;

            headerEnd = std::string (static_cast<const char*> (received.getData()), received.getSize()).find ("\r\n\r\n");
        }

        const juce::String head (static_cast<const char*> (received.getData()), headerEnd);
        const auto lines = juce::StringArray::fromLines (head);
        const auto requestLine = lines[0];

        Request request;
        request.method = requestLine.upToFirstOccurrenceOf (" ", false, false);
        // "POST /a/b?x=1 HTTP/1.1" gives the method POST, the target "/a/b?x=1" and the path
        // "a/b". The path is not decoded, so a script must use it in its escaped form.
        const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
        request.path = target.upToFirstOccurrenceOf ("?", false, false).fromFirstOccurrenceOf ("/", false, false);

        std::map<juce::String, juce::String> headers;

        // Names are lower-cased because HTTP header names ignore case; a repeated header keeps its
        // last value. Cutting at the first colon leaves later colons in the value.
        for (int i = 1; i < lines.size(); ++i)
            headers[lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase()] = lines[i].fromFirstOccurrenceOf (":", false, false).trim();

        // A client that sends this header holds its body back until it gets the interim reply or
        // tires of waiting.
        if (headers["expect"].equalsIgnoreCase ("100-continue"))
            writeText (socket, "HTTP/1.1 100 Continue\r\n\r\n");

        // A missing header reads as 0, which means no body.
        const auto contentLength = headers["content-length"].getIntValue();

        if (contentLength < 0 || contentLength > maxBodyBytes)
            return;

        const auto bodyStart = headerEnd + 4;

        // The reads for the headers may already have brought part of the body, or all of it; only
        // the rest is awaited.
        while ((int) (received.getSize() - bodyStart) < contentLength)
            if (! readSome (socket, received))
                return;

        const juce::MemoryBlock body (static_cast<const char*> (received.getData()) + bodyStart, (size_t) contentLength);
        const auto contentType = headers["content-type"];

        // Query fields go in first, so field() prefers them to body fields of the same name.
        if (target.containsChar ('?'))
            request.fields = parseFormFields (target.fromFirstOccurrenceOf ("?", false, false));

        if (contentType.startsWithIgnoreCase ("multipart/form-data"))
            parseMultipart (body, contentType.fromFirstOccurrenceOf ("boundary=", false, false).trim(), request);
        else if (body.getSize() > 0)
            for (auto& f : parseFormFields (body.toString()))
                request.fields.push_back (f);

        std::unique_ptr<Reply> reply;

        {
            // The limit check, the count and the record are one step under the lock, so requests
            // that arrive together cannot exceed maxRequests.
            const juce::ScopedLock sl (lock);

            if (served.load() >= maxRequests)
                return;

            ++served;
            recorded.push_back (request);

            if (auto it = scripts.find (request.path); it != scripts.end())
                reply = std::make_unique<Reply> (it->second);
        }

        // Runs after the lock is released; otherwise a stalled reply would block the other workers
        // and the test's own calls.
        answer (socket, reply != nullptr ? *reply : notFound());
    }

    static Reply notFound()
    {
        Reply reply;
        reply.status = 404;
        reply.contentType = {};
        return reply;
    }

    void answer (juce::StreamingSocket& socket, const Reply& reply)
    {
        if (reply.mode == Reply::Mode::close)
            return;

        if (reply.mode == Reply::Mode::silent)
        {
            released.wait (maxWaitMs);
            return;
        }

        // A release cuts the delay short, and the reply is then sent at once.
        if (reply.delayMs > 0)
            released.wait (juce::jmin (reply.delayMs, maxWaitMs));

        juce::String header;
        header << "HTTP/1.1 " << reply.status << (reply.status < 400 ? " OK" : " Error") << "\r\n";

        // The framework's curl reader drops the first header after the status line: a server's
        // own name goes first, as most servers send it.
        header << "Server: fake web service\r\n";

        if (reply.contentType.isNotEmpty())
            header << "Content-Type: " << reply.contentType << "\r\n";

        if (reply.location.isNotEmpty())
            header << "Location: " << reply.location << "\r\n";

        // A streamed reply has an empty body, so its length comes from streamBytes.
        if (reply.announceLength)
            header << "Content-Length: " << (reply.mode == Reply::Mode::stream ? reply.streamBytes : (juce::int64) reply.body.getSize()) << "\r\n";

        // Each connection carries one request; the close also marks the end of a body sent without
        // a length.
        header << "Connection: close\r\n\r\n";
        writeText (socket, header);

        if (reply.mode == Reply::Mode::stream)
        {
            // Made piece by piece: a body of any length costs one piece of memory.
            std::vector<char> piece (64 * 1024, 'x');

            for (juce::int64 left = reply.streamBytes; left > 0 && ! threadShouldExit();)
            {
                // The minimum is taken in 64 bits, so a length beyond the range of int is not cut
                // off. 150000 bytes go out as 65536, 65536 and 18928.
                const auto n = (int) std::min<juce::int64> (left, (juce::int64) piece.size());

                if (! writeAll (socket, piece.data(), n))
                    return;

                left -= n;
            }

            return;
        }

        const auto* data = static_cast<const char*> (reply.body.getData());
        auto sendNow = (int) reply.body.getSize();

        if (reply.mode == Reply::Mode::trickle)
        {
            // A tenth of the pace every 100 ms, until the body is out, the stalls are released,
            // the client has gone or the longest wait has passed.
            const auto chunk = std::max (1, reply.bytesPerSecond / 10);
            const auto started = juce::Time::getMillisecondCounter();

            for (int sent = 0; sent < sendNow && ! threadShouldExit();)
            {
                // The client sends nothing more: a socket that reads now has been closed by it.
                if (socket.waitUntilReady (true, 0) != 0)
                    return;

                // A pace of 1000 gives chunks of 100, so 250 bytes go as 100, 100 and 50. A pace
                // below 10 still sends one byte each round.
                const auto n = std::min (chunk, sendNow - sent);

                if (socket.write (data + sent, n) != n)
                    return;

                sent += n;

                // This wait sets the pace and also listens for a release, which ends the body
                // early. The unsigned subtraction stays right when the millisecond counter wraps.
                if (released.wait (100) || (int) (juce::Time::getMillisecondCounter() - started) > maxWaitMs)
                    return;
            }

            return;
        }

        if (reply.mode == Reply::Mode::stall)
        {
            // The headers have announced the full length, so the client goes on waiting after this
            // half. An odd size rounds down: 2049 bytes go as 1024, then 1025.
            sendNow /= 2;
            writeAll (socket, data, sendNow);
            released.wait (maxWaitMs);

            // The rest follows after a release or once maxWaitMs has passed, but not when the
            // service is being destroyed.
            if (threadShouldExit())
                return;
        }
        else
        {
            writeAll (socket, data, sendNow);
            return;
        }

        writeAll (socket, data + sendNow, (int) reply.body.getSize() - sendNow);
    }

    struct Connection
    {
        std::thread worker;
        std::atomic<bool> done { false };
    };

    const int maxRequests, maxWaitMs;
    juce::StreamingSocket listener;
    // Manual reset, and nothing resets it: after one signal, every later wait returns at once.
    juce::WaitableEvent released { true };
    std::list<Connection> connections;   // acceptor thread only (and the destructor)
    std::atomic<int> openConnections { 0 }, served { 0 };

    // Guards scripts and recorded, which the workers share with the thread that runs the test.
    juce::CriticalSection lock;
    std::map<juce::String, Reply> scripts;
    std::vector<Request> recorded;
};

//==============================================================================
FakeWebService::FakeWebService (int maxRequests, int maxWaitMs)
    : impl (std::make_unique<Impl> (maxRequests, maxWaitMs))
{
}

// Defined here, where Impl is complete, because the unique_ptr must be able to delete it.
FakeWebService::~FakeWebService() = default;

int FakeWebService::getPort() const
{
    return impl->listener.getBoundPort();
}

juce::String FakeWebService::baseAddress() const
{
    return "http://127.0.0.1:" + juce::String (getPort()) + "/";
}

// Replaces an earlier script for the same path. A request that has already copied its reply keeps
// the old one.
void FakeWebService::serve (const juce::String& path, Reply reply)
{
    const juce::ScopedLock sl (impl->lock);
    impl->scripts[path] = std::move (reply);
}

// Returns a copy, so the caller can read it while workers add more. A request is recorded before
// it is answered, so a client that has its reply will find its request here.
std::vector<FakeWebService::Request> FakeWebService::requests() const
{
    const juce::ScopedLock sl (impl->lock);
    return impl->recorded;
}

int FakeWebService::numRequests() const
{
    const juce::ScopedLock sl (impl->lock);
    return (int) impl->recorded.size();
}

int FakeWebService::requestsFor (const juce::String& path) const
{
    const juce::ScopedLock sl (impl->lock);
    int count = 0;

    for (const auto& r : impl->recorded)
        count += r.path == path ? 1 : 0;

    return count;
}

// Empties only the record; the requests already served still count towards maxRequests.
void FakeWebService::clearRequests()
{
    const juce::ScopedLock sl (impl->lock);
    impl->recorded.clear();
}

// Lasts for the rest of the service's life: a later stalled reply is sent without a pause, a
// silent one closes at once and a trickled one ends after its first chunk.
void FakeWebService::releaseStalls()
{
    impl->released.signal();
}

// Lets the system pick a free port for a brief listener, then closes it and returns the number.
int FakeWebService::closedPort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto port = probe.getBoundPort();
    probe.close();
    return port;
}
} // namespace fervor::test
