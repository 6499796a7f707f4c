// The web client's machinery against the fake web service: the queue, the reply cache, downloads,
// destruction, and the base address that decides whether anything is sent at all.

#include "OnlineTestSupport.h"

using namespace fervor::test;
using Reply = FakeWebService::Reply;

namespace
{
std::atomic<juce::uint32> fakeNow { 0 };
juce::uint32 fakeClock() { return fakeNow.load(); }

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Files in a folder, hidden ones included. */
int filesIn (const juce::File& folder)
{
    return (int) folder.findChildFiles (juce::File::findFiles, false, "*").size();
}

class WebClientCore : public WebClientTest {};
} // namespace

//==============================================================================
TEST_F (WebClientCore, WaitingDuplicatesAreDroppedAndANewerReplyReplacesTheOlder)
{
    server.serve ("slow/", Reply::silent());
    server.serve ("same/", Reply::json ("{\"ok\": 1}"));

    API_Adaptor client;
    ChangeCounter changes (client);
    const auto base = server.baseAddress();

    client.enqueue (juce::URL (base + "slow/"), API_Adaptor::postJob, {});
    ASSERT_TRUE (waitForRequests (1));   // the worker is busy: what follows waits in the queue

    const auto first = juce::URL (base + "same/").withParameter ("x", "1");
    const auto second = juce::URL (base + "same/").withParameter ("x", "2");
    client.enqueue (first, API_Adaptor::postJob, {});
    client.enqueue (first, API_Adaptor::postJob, {});
    client.enqueue (second, API_Adaptor::postJob, {});
    EXPECT_EQ (client.getNumQueuedJobs(), 2);

    server.releaseStalls();
    ASSERT_TRUE (waitUntilIdle (client));

    const auto sent = server.requests();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[1].field ("x"), "1");
    EXPECT_EQ (sent[2].field ("x"), "2");

    // One reply per address: the second reply to "same/" replaced the first.
    EXPECT_EQ (client.getNumResponses(), 2);
    const auto reply = client.findResponse (first);
    EXPECT_EQ (reply.url.toString (true), second.toString (true));
    EXPECT_EQ ((int) reply.tree.getProperty ("ok"), 1);
    EXPECT_GE (changes.count.load(), 1);

    client.removeResponse (reply);
    EXPECT_EQ (client.findResponse (first).url.toString (true), "");
}

TEST_F (WebClientCore, RepliesExpireAfterFiveSeconds)
{
    API_Adaptor::millisecondClock = fakeClock;
    API_Adaptor client;
    const auto base = server.baseAddress();

    fakeNow = 1000;
    client.handleResponse (juce::URL (base + "a/"), "{}");
    fakeNow = 1001;
    client.handleResponse (juce::URL (base + "b/"), "{}");
    client.handleResponse (juce::URL (base + "c/"), "file:///not/stored");
    ASSERT_EQ (client.getNumResponses(), 2);

    fakeNow = 6000;   // "a/" is exactly 5000 ms old
    client.pruneResponses();
    EXPECT_EQ (client.getNumResponses(), 2);

    fakeNow = 6001;
    client.pruneResponses();
    ASSERT_EQ (client.getNumResponses(), 1);
    EXPECT_EQ (client.getResponse (0).url.toString (false), base + "b/");

    // Ages are counted across the wrap of the millisecond counter.
    fakeNow = 0xfffffff0u;
    client.handleResponse (juce::URL (base + "d/"), "{}");
    fakeNow = 100;
    client.pruneResponses();
    EXPECT_EQ (client.findResponse (juce::URL (base + "d/")).receivedAt, 0xfffffff0u);
    EXPECT_EQ (client.getResponse (5).text, "") << "outside the cache: an empty reply";
}

TEST_F (WebClientCore, AClosedPortGivesOneEmptyReply)
{
    setBaseAddress ("http://127.0.0.1:" + juce::String (FakeWebService::closedPort()) + "/");

    API_Adaptor client;
    ChangeCounter changes (client);
    client.getPackInfoById (3);
    ASSERT_TRUE (waitUntilIdle (client));

    ASSERT_EQ (client.getNumResponses(), 1);
    const auto reply = client.getResponse (0);
    EXPECT_EQ (reply.text, "");
    EXPECT_EQ (describeTree (reply.tree), "response");
    EXPECT_EQ (reply.url.getParameterValues()[0], "3");
    EXPECT_EQ (changes.count.load(), 1);
}

TEST_F (WebClientCore, SynchronousRequestReturnsItsStoredReply)
{
    server.serve ("presets/get_preset/", Reply::json ("{\"preset\": {\"name\": \"Warm\"}}"));

    API_Adaptor client;
    ChangeCounter changes (client);
    const auto reply = client.getPresetByName ("Fervor Synth", "Warm", true);

    EXPECT_EQ (reply.tree.getChildWithName ("preset").getProperty ("name").toString(), "Warm");
    EXPECT_EQ (client.getNumResponses(), 1);
    EXPECT_EQ (server.numRequests(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count.load() == 1; }));

    // The synchronous answer is read on this thread: a reply that is not JSON keeps its text.
    server.serve ("presets/get_preset/", Reply::bytes (bytesOf ("<html>busy</html>")));
    const auto page = client.getPresetByName ("Fervor Synth", "Warm", true);
    EXPECT_EQ (page.text, "<html>busy</html>");
    EXPECT_EQ (describeTree (page.tree), "response");
}

TEST_F (WebClientCore, NothingIsSentWithoutAnAcceptedBaseAddress)
{
    const auto crashLog = MySharedData::getCrashLogFile();

    for (auto base : { juce::String(), juce::String ("  "), juce::String ("http://example.com/api/"),
                       juce::String ("ftp://127.0.0.1/"), juce::String ("file:///tmp/") })
    {
        setBaseAddress (base);
        API_Adaptor::allowReportsAgain();
        userDataFolder.createDirectory();
        crashLog.replaceWithText ("trace");

        {
            API_Adaptor client;
            ChangeCounter changes (client);
            EXPECT_EQ (client.getBaseAddress(), "");

            // Queued, synchronous, downloads, reports: every kind of request.
            client.getPackInfoById (1);
            client.getUserInfoById (5);
            client.searchClips ({});
            EXPECT_EQ (client.request (juce::URL (server.baseAddress() + "x/"), true).url.toString (true), "");
            EXPECT_EQ (describeTree (client.login ("a@b.c", "secret")), "response");
            EXPECT_EQ (describeTree (client.getUserInfo ("a@b.c", true)), "userData");
            EXPECT_FALSE (client.getUserInfo ("a@b.c", false).isValid());
            EXPECT_EQ (describeTree (client.getAudioInfoByFileName ("kick.wav", {})), "response");
            client.getAudioOwnership (3, true);
            client.getAudioInfo ("kick.wav", "Vaultsong");
            client.downloadToFile (juce::URL (server.baseAddress() + "f.png"), userDataFolder.getChildFile ("f.png"));
            client.downloadToCache (juce::URL (server.baseAddress() + "g.png"));
            client.downloadPresetFile ("Warm", "QM Fervor Synth");
            sendErrorReport ("ERROR", "message");

            auto* usage = new API_Adaptor_Deleting();
            usage->startUsageSession();

            EXPECT_EQ (client.getNumQueuedJobs(), 0);
            EXPECT_EQ (usage->getNumQueuedJobs(), 0);
            ASSERT_TRUE (drainMessageQueue (2));
            EXPECT_EQ (client.getNumResponses(), 0);
            delete usage;
        }

        EXPECT_EQ (server.numRequests(), 0) << "base address \"" << base << "\"";
        EXPECT_TRUE (crashLog.existsAsFile()) << "the crash report waits for a service to send it to";
    }
}

TEST_F (WebClientCore, OnlyHttpsLinksAndTheLoopbackHostAreReached)
{
    API_Adaptor client;
    const auto folder = userDataFolder.getChildFile ("links");

    for (auto link : { "http://example.com/a.png", "ftp://example.com/a.png", "file:///etc/passwd",
                       "https:///nohost.png", "javascript:alert(1)", "http://127.0.0.1@example.com/a.png",
                       "http://127.0.0.1\\@example.com/a.png", "http://localhost\\.example.com/a.png",
                       "https://user@cdn.example.com/a.png", "http://127.0.0.1:80\\@example.com/" })
    {
        client.downloadToFile (juce::URL (link), folder.getChildFile ("a.png"));
        client.enqueue (juce::URL (link), API_Adaptor::postJob, {});
        EXPECT_EQ (client.getNumQueuedJobs(), 0) << link;
        EXPECT_FALSE (WebService::isAcceptedAddress (juce::URL (link))) << link;
    }

    for (auto link : { "https://cdn.example.com/a.png", "HTTPS://cdn.example.com/a.png", "http://127.0.0.1:8080/a",
                       "http://localhost/a", "http://[::1]:80/a" })
        EXPECT_TRUE (WebService::isAcceptedAddress (juce::URL (link))) << link;

    EXPECT_EQ (WebService::baseAddressFromSetting (" https://api.example.com/v1 "), "https://api.example.com/v1/");
    EXPECT_EQ (WebService::baseAddressFromSetting ("http://api.example.com/"), "");
}

//==============================================================================
TEST_F (WebClientCore, DownloadReplacesItsTargetOnlyWhenComplete)
{
    const juce::MemoryBlock picture ("\x89PNG picture bytes", 18);
    server.serve ("media/pic.png", Reply::bytes (picture));
    server.serve ("media/gone.png", Reply::bytes (bytesOf ("Not Found"), 404));
    server.serve ("media/cut.png", Reply::closed());

    API_Adaptor client;
    ChangeCounter changes (client);
    const auto folder = userDataFolder.getChildFile ("Fresh").getChildFile ("Folder");

    for (auto name : { "pic.png", "gone.png", "cut.png" })
        client.downloadToFile (juce::URL (server.baseAddress() + "media/" + name), folder.getChildFile (name));

    EXPECT_TRUE (folder.isDirectory()) << "the target's folder is created when the download is queued";
    ASSERT_TRUE (pumpUntil ([&] { return client.getNumResponses() == 3 && ! client.isDownloading(); }));

    for (auto [name, ok] : { std::pair { "pic.png", true }, { "gone.png", false }, { "cut.png", false } })
    {
        const auto target = folder.getChildFile (name);
        const auto reply = client.findResponse (juce::URL (target));
        EXPECT_TRUE (reply.isDownload()) << name;
        EXPECT_EQ (reply.text, target.getFullPathName()) << name;
        EXPECT_EQ (reply.code, ok ? 0 : (int) ApiResponse::downloadFailed) << name;
        EXPECT_EQ (target.existsAsFile(), ok) << name;
    }

    juce::MemoryBlock stored;
    folder.getChildFile ("pic.png").loadFileAsData (stored);
    EXPECT_EQ (stored, picture);
    EXPECT_EQ (filesIn (folder), 1) << "no partial file is left behind";
    EXPECT_EQ (client.getDownloadPercent(), 0);

    // A file that exists is never downloaded again: no job, no change message.
    ASSERT_TRUE (drainMessageQueue());
    const auto before = changes.count.load();
    client.downloadToFile (juce::URL (server.baseAddress() + "media/pic.png"), folder.getChildFile ("pic.png"));
    EXPECT_EQ (client.getNumQueuedJobs(), 0);
    ASSERT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (changes.count.load(), before);
    EXPECT_EQ (server.requestsFor ("media/pic.png"), 1);
}

TEST_F (WebClientCore, TheEleventhDownloadIsAbandonedWhileTenStall)
{
    server.serve ("media/clip.wav", Reply::stalled());
    const auto folder = userDataFolder.getChildFile ("clips");

    API_Adaptor client;

    for (int i = 0; i <= API_Adaptor::maxDownloads; ++i)
        client.downloadToFile (juce::URL (server.baseAddress() + "media/clip.wav").withParameter ("n", juce::String (i)),
                               folder.getChildFile ("clip" + juce::String (i) + ".wav"));

    ASSERT_TRUE (waitForRequests (API_Adaptor::maxDownloads));
    ASSERT_TRUE (waitUntilIdle (client));

    EXPECT_EQ (server.numRequests(), API_Adaptor::maxDownloads) << "the eleventh was never sent";
    EXPECT_TRUE (client.isDownloading());
    EXPECT_TRUE (client.isDownloading (folder.getChildFile ("clip0.wav").getFullPathName()));
    EXPECT_FALSE (client.isDownloading (folder.getChildFile ("clip10.wav").getFullPathName()));
    EXPECT_EQ (client.getNumResponses(), 0);

    server.releaseStalls();
    ASSERT_TRUE (pumpUntil ([&] { return client.getNumResponses() == API_Adaptor::maxDownloads; }));

    for (int i = 0; i < API_Adaptor::maxDownloads; ++i)
        EXPECT_EQ (folder.getChildFile ("clip" + juce::String (i) + ".wav").getSize(), 2048) << i;

    EXPECT_FALSE (folder.getChildFile ("clip10.wav").exists());
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (server.numRequests(), API_Adaptor::maxDownloads);
}

TEST_F (WebClientCore, DestroyingAClientCancelsItsWorkAndSendsNoMoreChangeMessages)
{
    server.serve ("slow/", Reply::silent());
    server.serve ("media/big.bin", Reply::stalled());

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    const auto target = userDataFolder.getChildFile ("big.bin");

    {
        API_Adaptor client;
        client.addChangeListener (&counter);
        client.downloadToFile (juce::URL (server.baseAddress() + "media/big.bin"), target);
        ASSERT_TRUE (waitForRequests (1));
        ASSERT_TRUE (waitUntilIdle (client));
        ASSERT_TRUE (drainMessageQueue());
        counter.count = 0;

        client.enqueue (juce::URL (server.baseAddress() + "slow/"), API_Adaptor::postJob, {});
        ASSERT_TRUE (waitForRequests (2));   // the post is in flight, the download stalls

        client.handleResponse (juce::URL (server.baseAddress() + "other/"), "{}");
        client.sendChangeMessage();          // pending when the client goes
    }

    server.releaseStalls();
    ASSERT_TRUE (drainMessageQueue (3));
    EXPECT_EQ (counter.count, 0);
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (userDataFolder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0);
}

TEST_F (WebClientCore, ANewSearchSupersedesTheOneInFlight)
{
    server.serve ("pack/search/", Reply::silent());

    API_Adaptor client;
    ChangeCounter changes (client);

    ApiSearchQuery query;
    query.kind = ApiSearchQuery::packSearch;
    query.search = "first";
    client.runQuery (query);
    ASSERT_TRUE (waitForRequests (1));

    server.serve ("pack/search/", Reply::json ("{\"pagination\": {\"page\": 1, \"pages\": 1}}"));
    query.search = "second";
    client.runQuery (query);   // stops the worker: the first post is abandoned

    ASSERT_TRUE (waitForRequests (2));
    ASSERT_TRUE (waitUntilIdle (client));

    ASSERT_EQ (client.getNumResponses(), 1);
    EXPECT_EQ (client.getResponse (0).url.getParameterValues()[0], "second");
    EXPECT_TRUE (client.getResponse (0).tree.getChildWithName ("pagination").isValid());
    EXPECT_EQ (changes.count.load(), 1);
    server.releaseStalls();
}

//==============================================================================
TEST_F (WebClientCore, ACrashLogIsReportedOnceAndThenDeleted)
{
    for (bool reachable : { true, false })
    {
        API_Adaptor::allowReportsAgain();
        server.clearRequests();

        if (! reachable)
            setBaseAddress ("http://127.0.0.1:" + juce::String (FakeWebService::closedPort()) + "/");

        const auto log = MySharedData::getCrashLogFile();
        userDataFolder.createDirectory();
        log.replaceWithText ("frame 0\r\nframe 1\r\n");

        {
            API_Adaptor first, second, third;
            ASSERT_TRUE (pumpUntil ([&] { return ! log.exists(); })) << "reachable " << reachable;
        }

        API_Adaptor later;   // no file any more: nothing to send
        ASSERT_TRUE (drainMessageQueue (2));

        if (! reachable)
        {
            EXPECT_EQ (server.numRequests(), 0);
            continue;
        }

        ASSERT_EQ (server.numRequests(), 1);
        const auto sent = server.requests()[0];
        EXPECT_EQ (sent.path, "crashlogs/report_crash/");
        EXPECT_EQ (sent.fieldNames().joinIntoString (","), "product_name,version,OS,user_email");
        EXPECT_EQ (sent.field ("user_email"), placeholder());
        ASSERT_EQ (sent.files.size(), 1u);
        EXPECT_EQ (sent.files[0].field, "crash_file");
        EXPECT_EQ (sent.files[0].mimeType, "text/plain");
        EXPECT_EQ (sent.files[0].data.toString(), "frame 0\r\nframe 1\r\n");
    }
}

TEST_F (WebClientCore, AUsageReportGoesOnceAndItsClientDeletesItself)
{
    API_Adaptor::allowReportsAgain();
    server.serve ("usage/start_session/", Reply::json ("{}"));

    auto* first = new API_Adaptor_Deleting();
    juce::WeakReference<API_Adaptor> watched (first);
    first->startUsageSession();
    ASSERT_TRUE (pumpUntil ([&] { return watched == nullptr; }));

    auto* second = new API_Adaptor_Deleting();
    second->startUsageSession();   // already sent in this process: nothing queued
    EXPECT_EQ (second->getNumQueuedJobs(), 0);
    ASSERT_TRUE (drainMessageQueue (2));
    EXPECT_EQ (server.requestsFor ("usage/start_session/"), 1);
    delete second;
}
