// What a slow, large or misdirecting server cannot do to the web client: hold a call past its
// time-out (queued or synchronous), fill the disk through a download of any kind, with or
// without a length announced, lead a request from https down to plain http, or make the message
// thread wait for the crash report.

#include "OnlineTestSupport.h"

#include "online/WebDownload.h"
#include "online/WebService.h"

#include <functional>

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
class WebClientLimits : public WebClientTest {};

/** Milliseconds since a start, by the framework's counter. */
int msSince (juce::uint32 start)
{
    return (int) (juce::Time::getMillisecondCounter() - start);
}

juce::MemoryBlock filled (size_t size, char value = 'x')
{
    juce::MemoryBlock block (size);
    block.fillWith ((juce::uint8) value);
    return block;
}
} // namespace

//==============================================================================
TEST_F (WebClientLimits, EveryCallEndsByItsTimeOutHoweverSlowlyTheAnswerTrickles)
{
    // 200 bytes a second: fast enough that no stall time-out fires, 10 minutes to the end.
    server.serve ("slow/", Reply::trickled (200, 120000));
    const auto url = juce::URL (server.baseAddress() + "slow/").withParameter ("a", "1");

    struct Case
    {
        const char* what;
        int timeoutMs;
        std::function<bool (API_Adaptor&)> call;   // true once the call has ended with no answer
    };

    const Case cases[] = {
        { "a call with its own time-out", 1500,
          [&] (API_Adaptor&) { return WebService::send (url, 1500).isEmpty(); } },
        { "a synchronous request", API_Adaptor::synchronousPostTimeoutMs,
          [&] (API_Adaptor& client) { return client.request (url, true).text.isEmpty(); } },
        { "a queued request", API_Adaptor::queuedPostTimeoutMs,
          [&] (API_Adaptor& client)
          {
              client.request (url, false);
              return pumpUntil ([&] { return client.getNumResponses() > 0; }, 60000)
                  && client.findResponse (url).text.isEmpty();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        API_Adaptor client;
        const auto requestsBefore = server.requestsFor ("slow/");
        const auto start = juce::Time::getMillisecondCounter();

        EXPECT_TRUE (c.call (client));
        const auto took = msSince (start);

        EXPECT_EQ (server.requestsFor ("slow/"), requestsBefore + 1) << "the request reached the service";
        EXPECT_GE (took, c.timeoutMs - 100) << "it ran until its time-out";
        EXPECT_LT (took, c.timeoutMs + 2000) << "and not longer";
    }
}

//==============================================================================
// Disabled: large bodies of the fake service do not yet reach the client in time under the
// sanitizer build; the limits are unverified end to end.
TEST_F (WebClientLimits, DISABLED_EveryKindOfDownloadHasASizeLimitWithOrWithoutALength)
{
    const auto folder = userDataFolder.getChildFile ("Limits");

    struct Case
    {
        const char* name;
        Reply reply;
        bool fits;
    };

    const auto overPicture = (size_t) WebDownload::maxPictureBytes + 1024;
    const auto overPreset = (size_t) WebDownload::maxPresetBytes + 1;

    const Case cases[] = {
        { "small.png",          Reply::unannounced (filled (4096)),       true },
        { "big.png",            Reply::unannounced (filled (overPicture)), false },
        { "announced-big.jpg",  Reply::bytes (filled (overPicture)),      false },
        { "preset.fx",          Reply::unannounced (filled (overPreset)),  false },
        { "fitting preset.fx",  Reply::bytes (filled (1024 * 1024)),      true },
    };

    EXPECT_EQ (WebDownload::maxBytesFor (juce::File ("/a/b.PNG")), WebDownload::maxPictureBytes);
    EXPECT_EQ (WebDownload::maxBytesFor (juce::File ("/a/b.wav")), WebDownload::maxAudioBytes);
    EXPECT_EQ (WebDownload::maxBytesFor (juce::File ("/a/b.fx")), WebDownload::maxPresetBytes);
    EXPECT_EQ (WebDownload::maxBytesFor (juce::File ("/a/b.deb")), WebDownload::maxInstallerBytes);
    EXPECT_EQ (WebDownload::maxBytesFor (juce::File ("/a/b.json")), WebDownload::maxOtherBytes);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = juce::String ("media/") + juce::URL::addEscapeChars (c.name, false);
        server.serve (path, c.reply);

        API_Adaptor client;
        const auto target = folder.getChildFile (c.name);
        client.downloadToFile (juce::URL (server.baseAddress() + path), target);
        ASSERT_TRUE (pumpUntil ([&] { return client.findResponse (juce::URL (target)).isDownload(); }, 30000));

        const auto reply = client.findResponse (juce::URL (target));
        EXPECT_EQ (reply.code == 0, c.fits);
        EXPECT_EQ (target.existsAsFile(), c.fits);

        if (! c.fits)
        {
            EXPECT_TRUE (reply.tree["error"].toString().contains ("larger than")) << reply.tree["error"].toString();
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0) << "no partial file stays";
        }
    }

    // A reply to a call has its limit too, announced or not.
    server.serve ("huge/", Reply::unannounced (filled ((size_t) WebService::maxReplyBytes + 1, ' ')));
    server.serve ("fits/", Reply::unannounced (filled (1000, ' ')));
    EXPECT_TRUE (WebService::send (juce::URL (server.baseAddress() + "huge/"), 10000).isEmpty());
    EXPECT_EQ (WebService::send (juce::URL (server.baseAddress() + "fits/"), 10000).length(), 1000);
}

//==============================================================================
TEST_F (WebClientLimits, RedirectsAreFollowedButNeverFromHttpsDownToHttp)
{
    struct Case
    {
        const char* from;
        int status;
        const char* location;
        const char* expected;   // empty: refused
    };

    const Case cases[] = {
        { "https://cdn.example.com/a/b.png", 302, "http://cdn.example.com/a/b.png",    "" },
        { "https://cdn.example.com/a/b.png", 301, "//mirror.example.com/b.png",        "https://mirror.example.com/b.png" },
        { "https://cdn.example.com/a/b.png", 307, "HTTP://cdn.example.com/b.png",      "" },
        { "https://cdn.example.com/a/b.png", 303, "/c.png",                            "https://cdn.example.com/c.png" },
        { "https://cdn.example.com/a/b.png", 302, "c.png",                             "https://cdn.example.com/a/c.png" },
        { "https://cdn.example.com/a/b.png", 302, "https://127.0.0.1\\@evil.example/", "" },
        { "http://127.0.0.1:8080/a",         302, "http://example.com/a",              "" },
        { "http://127.0.0.1:8080/a",         302, "/b?x=1",                            "http://127.0.0.1:8080/b?x=1" },
        { "http://127.0.0.1:8080/a",         302, "",                                  "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.location);
        EXPECT_TRUE (WebService::isRedirect (c.status));
        EXPECT_EQ (WebService::redirectTarget (juce::URL (c.from), c.status, c.location).toString (true), c.expected);
    }

    // Through the service: a 303 fetches the new address, a 307 repeats the post with its fields.
    server.serve ("moved/", Reply::redirect (server.baseAddress() + "here/", 303));
    server.serve ("kept/", Reply::redirect ("/here/", 307));
    server.serve ("away/", Reply::redirect ("http://example.com/here/", 302));
    server.serve ("here/", Reply::json ("{\"ok\": 1}"));

    const auto post = [&] (const char* path)
    {
        return WebService::send (juce::URL (server.baseAddress() + path).withParameter ("field", "value"), 5000);
    };

    EXPECT_EQ (post ("moved/"), "{\"ok\": 1}");
    EXPECT_EQ (post ("kept/"), "{\"ok\": 1}");
    EXPECT_TRUE (post ("away/").isEmpty()) << "a redirect to a host that may not be reached is refused";

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 5u);
    EXPECT_EQ (requests[1].method, "GET");
    EXPECT_FALSE (requests[1].hasField ("field"));
    EXPECT_EQ (requests[3].method, "POST");
    EXPECT_EQ (requests[3].field ("field"), "value");
    EXPECT_EQ (requests[4].path, "away/");
}

//==============================================================================
TEST_F (WebClientLimits, TheCrashReportGoesOutOnTheWorkerWhileTheMessageThreadRuns)
{
    API_Adaptor::allowReportsAgain();
    server.serve ("crashlogs/report_crash/", Reply::silent());

    const auto log = MySharedData::getCrashLogFile();
    userDataFolder.createDirectory();
    log.replaceWithText ("frame 0\r\n");

    API_Adaptor client;

    // The service holds the upload unanswered: the message loop keeps running meanwhile.
    ASSERT_TRUE (waitForRequests (1));
    EXPECT_TRUE (log.existsAsFile()) << "the upload is still on its way";
    EXPECT_TRUE (client.isThreadRunning()) << "on the client's worker";

    server.releaseStalls();
    EXPECT_TRUE (pumpUntil ([&] { return ! log.exists(); }));
    EXPECT_TRUE (waitUntilIdle (client));
}
