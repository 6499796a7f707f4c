#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace fervor::test
{
/** A stand-in for the maker's web service: an HTTP server bound to 127.0.0.1 on a free port.

    It records every request (method, path, the form or query fields in order, the uploaded file
    parts) and answers each path with its scripted reply: an answer after an optional delay, a
    stall (headers and half the body, the rest once the stalls are released), silence (no answer
    until released), a closed connection, a body trickled in at a slow pace, a body without a
    "Content-Length", a long body streamed without one until the client hangs up, or a redirect. Paths without a script get a 404 with no body.

    Bounded: at most maxRequests requests are served (later connections are closed unrecorded),
    at most 32 connections are open at once, and no stall or delay outlasts maxWaitMs. Never
    reaches any other host.
*/
class FakeWebService
{
public:
    struct FilePart
    {
        juce::String field, fileName, mimeType;
        juce::MemoryBlock data;
    };

    struct Request
    {
        juce::String method;
        juce::String path;                                         ///< without the leading "/" and the query
        std::vector<std::pair<juce::String, juce::String>> fields; ///< in the order sent
        std::vector<FilePart> files;

        juce::StringArray fieldNames() const;
        juce::String field (const juce::String& name) const;       ///< the first value of that name
        bool hasField (const juce::String& name) const;
    };

    struct Reply
    {
        enum class Mode { answer, stall, silent, close, trickle, stream };

        Mode mode = Mode::answer;
        int status = 200;
        juce::MemoryBlock body;
        juce::String contentType = "application/json";
        int delayMs = 0;
        bool announceLength = true;     ///< sends "Content-Length" (else the body ends at the close)
        juce::String location;          ///< sent as "Location" when not empty
        int bytesPerSecond = 0;         ///< the pace of a trickled body
        juce::int64 streamBytes = 0;    ///< the length of a streamed body

        static Reply json (const juce::String& text, int delayMs = 0);
        static Reply bytes (const juce::MemoryBlock& data, int status = 200);
        static Reply stalled (int bodyBytes = 2048);
        static Reply silent();
        static Reply closed();
        /** A body of the given size sent a few bytes at a time at the given pace, without ever
            falling silent long enough for a stall time-out; it ends early when stalls are released. */
        static Reply trickled (int bytesPerSecond, int bodyBytes);
        /** The same bytes without a "Content-Length": the body runs until the connection closes. */
        static Reply unannounced (const juce::MemoryBlock& data);
        /** A body of the given length, made as it is sent (never held whole), with or without a
            "Content-Length"; it ends early when the client hangs up. */
        static Reply streamed (juce::int64 bodyBytes, bool announceLength = false);
        /** A redirect (301, 302, 303, 307 or 308) to the location. */
        static Reply redirect (const juce::String& location, int status = 302);
    };

    explicit FakeWebService (int maxRequests = 400, int maxWaitMs = 60000);
    ~FakeWebService();

    /** "http://127.0.0.1:<port>/": the base address of this service. */
    juce::String baseAddress() const;
    int getPort() const;

    /** Scripts the reply to a path (given without the leading "/"). */
    void serve (const juce::String& path, Reply reply);

    std::vector<Request> requests() const;
    int numRequests() const;
    int requestsFor (const juce::String& path) const;
    void clearRequests();

    /** Lets every stalled or silent connection (and every delay) go on. */
    void releaseStalls();

    /** A port of 127.0.0.1 on which nothing listens. */
    static int closedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace fervor::test
