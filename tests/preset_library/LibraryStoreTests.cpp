// The content library's store side against the fake web service: what each reply of the shared
// web client files, pack and clip look-ups, and downloading and installing content packs.

#include "LibraryTestSupport.h"

#include "online/OnlineTestSupport.h"
#include "support/FakeWebService.h"

#include <functional>
#include <vector>

using fervor::test::ChangeCounter;
using fervor::test::describeTree;
using fervor::test::FakeWebService;
using fervor::test::LibraryTest;
using fervor::test::MessageRecorder;
using fervor::test::drainMessageQueue;
using fervor::test::pumpUntil;

namespace
{
// Fixture that runs a real library against a fake web service in the same process. Tests either
// push replies straight into the client's cache and call the handler themselves, or let a request
// travel to the server and pump messages until its effect shows.
class LibraryStore : public LibraryTest
{
protected:
    // The order matters. The base class empties the data folder and blanks the address, so the
    // server's address is set after it, and before the library starts, because the start itself
    // asks for a pack list. That traffic is then waited out and wiped, so a test counts its own
    // requests and replies from zero.
    void SetUp() override
    {
        LibraryTest::SetUp();
        setBaseAddress (server.baseAddress());
        startLibrary();
        ASSERT_TRUE (waitUntilIdle());
        library->webClient.getAllResponses();
        clearCache();
        server.clearRequests();
    }

    // The clock is shared by the whole process, so it is put back here, where it also happens
    // after a failed assertion. Otherwise a test that froze the time would leave it frozen for
    // later ones.
    void TearDown() override
    {
        API_Adaptor::millisecondClock = clock;
        LibraryTest::TearDown();
    }

    // Returns false when the client is still busy at the limit, and in that case the message queue
    // is not drained. Callers that go on to count requests need the true result.
    bool waitUntilIdle()
    {
        auto& client = library->webClient;
        // An empty queue does not prove that the work is over: the thread may still be running or
        // a download may still be open, so the three are tested together. Draining afterwards lets
        // messages posted by the last job be delivered.
        return pumpUntil ([&] { return client.getNumQueuedJobs() == 0 && ! client.isThreadRunning() && ! client.isDownloading(); }, 20000)
            && drainMessageQueue (2);
    }

    void clearCache()
    {
        for (const auto& reply : library->webClient.getAllResponses())
            library->webClient.removeResponse (reply);
    }

    // Builds the address a reply is filed under. The parameters matter as much as the path, since
    // the handler takes a pack list's product from the request and not from the JSON.
    juce::URL request (const juce::String& path, const std::vector<std::pair<juce::String, juce::String>>& parameters = {}) const
    {
        // Nothing is put between the two parts, so the base address has to end in a slash and the
        // path must not begin with one.
        auto url = juce::URL (server.baseAddress() + path);

        for (const auto& [name, value] : parameters)
            url = url.withParameter (name, value);

        return url;
    }

    /** Puts a reply into the client's cache as if it had just arrived. */
    void arrive (const juce::URL& url, const juce::String& json)
    {
        // No request is sent, so the server's request count stays as it was.
        library->webClient.handleResponse (url, json);
    }

    /** Runs the reply handler once, as a change message of the client would. */
    void handleReplies()
    {
        // A direct call on the test's own thread: what the handler files is there on return, while
        // change messages that the library posts still need the queue drained.
        library->changeListenerCallback (&library->webClient);
    }

    // Gives the product's node as text, or "none" when there is no such node, which differs from a
    // node that exists but has no packs. The lock is held while the tree is read, as the library
    // may change it from elsewhere.
    juce::String packsOf (const juce::String& product)
    {
        const juce::ScopedLock sl (library->lock);
        const auto node = library->packs.getChildWithName (product);
        return node.isValid() ? describeTree (node) : juce::String ("none");
    }

    // Builds an archive in memory from path and text pairs, in the order given. The paths go in
    // unaltered, so a test can also make entries that point outside the expected folders.
    static juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::ZipFile::Builder builder;

        // The builder reads the streams later, in writeToStream, and owns them until then. Each
        // stream therefore keeps its own copy of the text. The size is in UTF-8 bytes, without a
        // terminator, and level 0 stores the data uncompressed.
        for (const auto& [path, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, path, juce::Time::getCurrentTime());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // library that talks to it.
    FakeWebService server;
    // Used through its static list, not through this object. Its presence swaps the message window
    // for the recorder and empties the list for each test.
    MessageRecorder recorder;
    // Taken when the fixture is built, before a test body can replace the clock.
    const API_Adaptor::MillisecondClock clock = API_Adaptor::millisecondClock;
};

const juce::String audioProduct (LibraryManager::audioClipProductName);
} // namespace

//==============================================================================
// Replies

TEST_F (LibraryStore, EachReplyIsHandledByItsRequestPath)
{
    // One reply and the state it must leave behind. The two expected texts are compared literally
    // with describeTree's output, property order included.
    struct Row
    {
        const char* what;
        const char* path;
        std::vector<std::pair<juce::String, juce::String>> parameters;
        const char* json;
        juce::String product;       // the "Packs" node to look at
        const char* expectedPacks;  // that node afterwards ("none": not created)
        const char* expectedClip;   // clip 42 afterwards ("" = not created)
        // Whether the library tells its own listeners after the handling. A reply that stores
        // nothing can still do so; the pack list without a product is the exception here.
        bool changeMessage;
    };

    // Packs made from JSON list their properties in reverse: id, name, price in the reply becomes
    // price, name, id in the tree. The order in the expected texts is therefore deliberate. The
    // owned clip is not a copy of its reply: the balance of 10 does not appear in it.
    const Row rows[] = {
        { "a pack list files every pack under the request's product", "presets/list_packs/", { { "product", "Fervor Synth" } },
          R"({"packs":[{"id":1,"name":"Pads"},{"id":2,"name":"Leads","price":3}]})", "Fervor Synth",
          "Fervor Synth{pack[name=Pads:string,id=1:int],pack[price=3:int,name=Leads:string,id=2:int]}", "", true },
        { "a pack list without packs files nothing", "presets/list_packs/", { { "product", "Fervor Synth" } },
          R"({"status":"ok"})", "Fervor Synth", "none", "", true },
        { "a pack list whose request named no product ends the handling", "presets/list_packs/", {},
          R"({"packs":[{"id":1,"name":"Pads"}]})", "", "none", "", false },
        { "pack information lands under the audio-clip product", "pack/get_pack_info/", { { "name", "Drums" } },
          R"({"id":7,"name":"Drums","artist":"Someone"})", audioProduct,
          "Audio Market{pack[artist=Someone:string,name=Drums:string,id=7:int]}", "", true },
        { "pack information without a name files nothing", "pack/get_pack_info/", { { "id", "7" } },
          R"({"id":7})", audioProduct, "none", "", true },
        { "a preset pack is left to the search panel", "presets/get_pack/", { { "pack_id", "3" } },
          R"({"id":3,"name":"Keys"})", "Fervor Synth", "none", "", true },
        { "audio information stores nothing", "audioclip/get_audio_info/", { { "id", "42" } },
          R"({"id":42,"title":"Loop"})", "", "none", "", true },
        { "a clip purchase marks the clip owned", "clips/purchase", { { "clip_id", "42" } },
          R"({"clip_id":42,"balance":10})", "", "none", "clip[id=42:int,owned=1:int]", true },
        { "a clip purchase with a trailing slash is another path", "clips/purchase/", {},
          R"({"clip_id":42})", "", "none", "", true },
        { "a preset purchase stores nothing", "presets/purchase/", { { "preset_id", "5" } },
          R"({"id":5,"name":"Bought"})", "", "none", "", true },
        { "searches belong to the panels", "audioclip/search_audio/", {},
          R"({"id":9,"name":"Found","clips":[{"id":1}]})", "", "none", "", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        {
            // The rows share one library, so what the previous row filed has to go first. The lock
            // is released before the handler runs.
            const juce::ScopedLock sl (library->lock);
            library->packs.removeAllChildren (nullptr);
            library->samples.removeAllChildren (nullptr);
        }
        clearCache();
        // Delivers what is still pending from the previous row, so that it cannot be counted for
        // this one.
        ASSERT_TRUE (drainMessageQueue());

        arrive (request (row.path, row.parameters), row.json);
        // Created right before the handling, so that the count covers this row's handling alone.
        ChangeCounter changes (*library);
        handleReplies();
        // Change messages are delivered asynchronously; without this the count would still be 0.
        ASSERT_TRUE (drainMessageQueue());

        // An empty string cannot serve as a tree node's name, so these rows rely on the child
        // count below.
        if (row.product.isNotEmpty())
        {
            EXPECT_EQ (packsOf (row.product), juce::String (row.expectedPacks));
        }

        const juce::ScopedLock sl (library->lock);
        // Counts product nodes, not packs. This also catches a pack filed under some other
        // product, which looking at the row's own product would miss.
        EXPECT_EQ (library->packs.getNumChildren(), juce::String (row.expectedPacks) == "none" ? 0 : 1);
        const auto clip = library->samples.getChildWithProperty ("id", 42);
        EXPECT_EQ (clip.isValid() ? describeTree (clip) : juce::String(), juce::String (row.expectedClip));
        EXPECT_EQ (changes.count.load(), row.changeMessage ? 1 : 0);
        EXPECT_EQ (library->webClient.getNumResponses(), 1) << "a handled reply stays cached";
    }
}

// The order of arrival is the point of both halves: the same kind of product-less pack list blocks
// the other reply when it is the newest and blocks nothing when it is the oldest.
TEST_F (LibraryStore, RepliesAreHandledNewestFirstAndAProductlessPackListStopsTheRest)
{
    arrive (request ("pack/get_pack_info/", { { "id", "7" } }), R"({"id":7,"name":"Drums"})");
    arrive (request ("presets/list_packs/"), R"({"packs":[{"id":1,"name":"Pads"}]})");

    ChangeCounter changes (*library);
    handleReplies();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (packsOf (audioProduct), "none") << "the older reply waits";
    EXPECT_EQ (changes.count.load(), 0);

    // The same replies again, with the pack list answered for a product: both are filed, and
    // filing them twice gives the same entries.
    clearCache();
    // Now the list without a product arrives first and is reached last. The pack information and
    // the product's list are filed before it ends the handling.
    arrive (request ("presets/list_packs/"), R"({"packs":[{"id":1,"name":"Pads"}]})");
    arrive (request ("presets/list_packs/", { { "product", "Fervor Synth" } }), R"({"packs":[{"id":1,"name":"Pads"}]})");
    arrive (request ("pack/get_pack_info/", { { "id", "7" } }), R"({"id":7,"name":"Drums"})");
    handleReplies();
    handleReplies();
    EXPECT_EQ (packsOf (audioProduct), "Audio Market{pack[name=Drums:string,id=7:int]}");
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[name=Pads:string,id=1:int]}");
}

// Packs are stored directly here, without JSON, so the properties keep the order in which they
// were set: id, name, extra.
TEST_F (LibraryStore, StoredPacksAreReplacedByNameAndUpdatedById)
{
    // Makes a tree shaped like a parsed reply: type "object" with a "presets" child. The stored
    // entry has the type "pack" and lacks that child, so storing builds a new node instead of
    // moving this one in.
    auto pack = [] (int id, const char* name, const char* extra)
    {
        juce::ValueTree p ("object");
        p.setProperty ("id", id, nullptr).setProperty ("name", name, nullptr);

        if (extra != nullptr)
            p.setProperty (extra, 1, nullptr);

        p.appendChild (juce::ValueTree ("presets"), nullptr);
        return p;
    };

    library->storePack ("Fervor Synth", pack (1, "Pads", "price"));
    library->storePack ("Fervor Synth", pack (2, "Leads", nullptr));
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[id=1:int,name=Pads:string,price=1:int],pack[id=2:int,name=Leads:string]}")
        << "children of a store pack are not copied";

    // The same name under another id: the old entry goes, the new one comes last.
    library->storePack ("Fervor Synth", pack (3, "Pads", nullptr));
    // Pads with id 1 stood first. Its replacement with id 3 is appended, which leaves Leads in
    // front.
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[id=2:int,name=Leads:string],pack[id=3:int,name=Pads:string]}");

    // The same id under a new name: updated in place; properties the new reply lacks are gone.
    library->storePack ("Fervor Synth", pack (2, "Lead Sounds", "sale"));
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[id=2:int,name=Lead Sounds:string,sale=1:int],pack[id=3:int,name=Pads:string]}");
    library->storePack ("Fervor Synth", pack (2, "Lead Sounds", nullptr));
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[id=2:int,name=Lead Sounds:string],pack[id=3:int,name=Pads:string]}");

    // Without an id or a name nothing is filed.
    auto without = [] (juce::ValueTree p, const char* key) { p.removeProperty (key, nullptr); return p; };
    // Both the ids 4 and 5 and the names are new, so a pack that was accepted would add a child
    // and raise the count above 2.
    library->storePack ("Fervor Synth", without (pack (4, "Keys", nullptr), "name"));
    library->storePack ("Fervor Synth", without (pack (5, "Bass", nullptr), "id"));
    EXPECT_EQ (library->packs.getChildWithName ("Fervor Synth").getNumChildren(), 2);
}

// Runs the same steps with a cache at the limit and one above it. With 9 replies the old pack
// information is still handled; with 10 the stale replies are dropped first, so it is lost
// unfiled.
TEST_F (LibraryStore, MoreThanNineCachedRepliesArePrunedBeforeHandling)
{
    for (const int cached : { 9, 10 })
    {
        SCOPED_TRACE (cached);
        clearCache();
        {
            const juce::ScopedLock sl (library->lock);
            library->packs.removeAllChildren (nullptr);
        }

        // Fixes the arrival time, so the age of the replies does not depend on how fast the test
        // runs.
        API_Adaptor::millisecondClock = [] { return (juce::uint32) 1000; };
        arrive (request ("pack/get_pack_info/", { { "id", "7" } }), R"({"id":7,"name":"Drums"})");

        // Starts at 1 because the pack information is already one reply: cached = 10 adds nine
        // fillers. Each has its own path, and none is a path the library files anything for.
        for (int i = 1; i < cached; ++i)
            arrive (request ("other/" + juce::String (i) + "/"), "{}");

        // All replies are now 5001 ms old. Age alone does not remove them, as the round with 9
        // shows.
        API_Adaptor::millisecondClock = [] { return (juce::uint32) 6001; };
        handleReplies();

        // The pack information was the first to arrive, so it is handled last, and its absence
        // shows that pruning came before the handling and not after it.
        EXPECT_EQ (packsOf (audioProduct), juce::String (cached > 9 ? "none" : "Audio Market{pack[name=Drums:string,id=7:int]}"));
        EXPECT_EQ (library->webClient.getNumResponses(), cached > 9 ? 0 : cached);
    }
}

//==============================================================================
// Look-ups

TEST_F (LibraryStore, AMissingPackIsAskedForAndFoundOnceFiled)
{
    // Filed first, so that the two look-ups below are hits.
    library->storePack ("Fervor Synth", juce::ValueTree ("object").setProperty ("id", 1, nullptr).setProperty ("name", "Pads", nullptr));
    EXPECT_EQ ((int) library->getPackByName ("Fervor Synth", "Pads").getProperty ("id"), 1);
    EXPECT_EQ (library->getPackById ("Fervor Synth", 1).getProperty ("name").toString(), "Pads");
    // Waiting before the count gives a wrongly queued request time to reach the server; without it
    // the 0 would prove little.
    EXPECT_TRUE (waitUntilIdle());
    EXPECT_EQ (server.numRequests(), 0);

    // A miss returns an invalid tree at once and queues a request in the background, so the caller
    // has to look again after the answer is filed. The four calls cover both kinds of product, by
    // name and by id.
    EXPECT_FALSE (library->getPackByName ("Fervor Synth", "Keys").isValid());
    EXPECT_FALSE (library->getPackById ("Fervor Synth", 4).isValid());
    EXPECT_FALSE (library->getPackByName (audioProduct, "Drums").isValid());
    EXPECT_FALSE (library->getPackById (audioProduct, 7).isValid());
    ASSERT_TRUE (waitUntilIdle());

    juce::StringArray sent;

    // Turns each request into one line of path and fields, so a single comparison checks their
    // number, order and contents.
    for (const auto& r : server.requests())
    {
        juce::StringArray fields;

        for (const auto& [name, value] : r.fields)
            fields.add (name + "=" + value);

        sent.add (r.path + "?" + fields.joinIntoString ("&"));
    }

    // The requests follow the order of the look-ups. For a synth product the name look-up also
    // sends the product, while the id look-up sends just the id. The audio-clip product uses
    // another path and other field names.
    EXPECT_EQ (sent.joinIntoString ("\n"), "presets/get_pack/?product_name=Fervor Synth&pack_name=Keys\n"
                                           "presets/get_pack/?pack_id=4\n"
                                           "pack/get_pack_info/?name=Drums\n"
                                           "pack/get_pack_info/?id=7");
}

// Goes through the sources in turn: a local file's entry, a track, then an id found nowhere, which
// creates an entry.
TEST_F (LibraryStore, ClipEntriesAreFoundByIdThenNumberAndMadeWhenMissing)
{
    const auto file = userDataFolder.getChildFile ("Clips/loop.wav");
    fervor::test::writeWav (file, 0.5);
    const auto local = library->addAudioFile (file);
    const int uid = local.getProperty ("UID");

    // Comparing value trees with == tests for the same underlying node, not for equal contents, so
    // a copy of the entry would fail here and in the checks below.
    EXPECT_EQ (library->getClipEntry (uid), local) << "a clip id equal to a local entry's number finds it";

    juce::ValueTree track ("Track");
    track.setProperty ("id", 77, nullptr);
    // Placed in the tracks tree and not among the samples, which shows that the look-up covers
    // both.
    library->tracks.appendChild (track, nullptr);
    EXPECT_EQ (library->getClipEntry (77), track);
    EXPECT_TRUE (waitUntilIdle());
    EXPECT_EQ (server.numRequests(), 0);

    // An unknown id still gives a valid entry: a bare clip with its id is added to the samples,
    // and the details are requested in the background.
    const auto made = library->getClipEntry (501);
    EXPECT_EQ (describeTree (made), "clip[id=501:int]");
    EXPECT_EQ (made.getParent(), library->samples);
    // The second call finds the entry made by the first. It also sends nothing, which is why one
    // request is expected below, not two.
    EXPECT_EQ (library->getClipEntry (501), made);
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_EQ (server.numRequests(), 1);
    EXPECT_EQ (server.requests()[0].path, "audioclip/get_audio_info/");
    EXPECT_EQ (server.requests()[0].field ("id"), "501");
    EXPECT_FALSE (server.requests()[0].hasField ("owned"));
}

//==============================================================================
// Content packs

TEST_F (LibraryStore, ADownloadedPackIsInstalledAndItsArchiveRemoved)
{
    // The first folder of an entry's path selects the target: "Presets" goes to the presets folder
    // and "SampleBanks" to the sample banks folder, with the rest of the path kept below it.
    server.serve ("packs/pads.zip", FakeWebService::Reply::bytes (zipOf ({ { "Presets/Fervor Synth/Pads/Warm.fx", "warm" },
                                                                          { "SampleBanks/Pads/pad.wav", "pad" } })));
    // An empty file at the target path, so that reading "warm" afterwards proves it was
    // overwritten.
    presetsFolder.getChildFile ("Fervor Synth/Pads/Warm.fx").create();

    library->downloadEntryFile (juce::URL (server.baseAddress() + "packs/pads.zip"));
    // Download and installation end some time after the call returns; the message is the sign that
    // both are over, so the files are checked after it.
    ASSERT_TRUE (pumpUntil ([] { return MessageRecorder::messages().size() > 0; }, 20000));

    EXPECT_EQ (MessageRecorder::messages().joinIntoString ("|"), "New Presets Installed");
    EXPECT_EQ (presetsFolder.getChildFile ("Fervor Synth/Pads/Warm.fx").loadFileAsString(), "warm") << "an older copy is replaced";
    EXPECT_EQ (sampleBanksFolder.getChildFile ("Pads/pad.wav").loadFileAsString(), "pad");
    // Downloads are stored under the path they have on the server, here packs/pads.zip.
    EXPECT_FALSE (downloadsFolder.getChildFile ("packs/pads.zip").exists());
    EXPECT_EQ (library->webClient.getNumResponses(), 0) << "the installed download's reply is removed";
}

// Each archive is refused as a whole. Four of the five also hold a valid ok.fx, so its absence
// shows that the bad entry was noticed before anything was written, wherever it stood in the
// archive.
TEST_F (LibraryStore, RefusedPacksShowInstallFailedAndChangeNothing)
{
    // A symbolic-link entry, made by the framework's builder from a link on disk.
    const auto scratch = userDataFolder.getChildFile ("scratch");
    scratch.createDirectory();
    ASSERT_TRUE (juce::File::createSymbolicLink (scratch.getChildFile ("link"), "/etc/passwd", true));
    juce::MemoryOutputStream linkZip;
    {
        juce::ZipFile::Builder builder;
        // The stored name ends in .fx like a normal preset, so the name gives no hint that the
        // entry is a link.
        builder.addFile (scratch.getChildFile ("link"), 0, "Presets/Fervor Synth/link.fx");
        builder.addEntry (new juce::MemoryInputStream ("ok", 2, true), 0, "Presets/Fervor Synth/ok.fx", juce::Time::getCurrentTime());
        ASSERT_TRUE (builder.writeToStream (linkZip, nullptr));
    }

    struct Case { const char* name; juce::MemoryBlock zip; };
    // The first four differ in what is wrong with their second file: a path that climbs out, a
    // folder that packs may not fill, a file type that is not accepted, and a link. The last is no
    // archive at all; 17 is its text's length without the terminator.
    const Case cases[] = {
        { "traversal.zip", zipOf ({ { "Presets/Fervor Synth/ok.fx", "ok" }, { "Presets/../../escape.fx", "x" } }) },
        { "outside.zip",   zipOf ({ { "Presets/Fervor Synth/ok.fx", "ok" }, { "Midi Maps/Fervor Synth", "x" } }) },
        { "program.zip",   zipOf ({ { "Presets/Fervor Synth/ok.fx", "ok" }, { "SampleBanks/run.sh", "x" } }) },
        { "link.zip",      linkZip.getMemoryBlock() },
        { "broken.zip",    juce::MemoryBlock ("not a zip archive", 17) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The wait below ends as soon as the list is not empty, so a message left from the
        // previous case would end it before this one had been handled.
        MessageRecorder::messages().clear();
        server.serve (juce::String ("packs/") + c.name, FakeWebService::Reply::bytes (c.zip));

        library->downloadEntryFile (juce::URL (server.baseAddress() + "packs/" + c.name));
        ASSERT_TRUE (pumpUntil ([] { return MessageRecorder::messages().size() > 0; }, 20000));

        EXPECT_EQ (MessageRecorder::messages().joinIntoString ("|"), "Install Failed");
        EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/ok.fx").exists()) << "nothing of a refused pack lands";
        EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/link.fx").exists());
        // This is where the climbing path leads: from the presets folder, one step up is the user
        // data folder and the second is its parent.
        EXPECT_FALSE (userDataFolder.getParentDirectory().getChildFile ("escape.fx").exists());
        EXPECT_FALSE (midiMapsFolder.getChildFile ("Fervor Synth").exists());
        EXPECT_FALSE (downloadsFolder.getChildFile (juce::String ("packs/") + c.name).exists()) << "the archive is deleted";
    }

    // Links are not followed by this call, so the link goes and its target stays.
    scratch.deleteRecursively();
}

TEST_F (LibraryStore, OnlyPacksFromTheWebServiceEndingInLowerCaseZipAreInstalled)
{
    // A valid pack, served under both paths, so its contents cannot be the reason when it is not
    // installed.
    const auto pack = zipOf ({ { "Presets/Fervor Synth/Pads/Warm.fx", "warm" } });
    server.serve ("packs/pads.ZIP", FakeWebService::Reply::bytes (pack));
    server.serve ("media/pads.zip", FakeWebService::Reply::bytes (pack));

    // Upper-case ".ZIP": downloaded and left where it is.
    library->downloadEntryFile (juce::URL (server.baseAddress() + "packs/pads.ZIP"));
    // No message is expected here, so the file's appearance has to serve as the signal. The wait
    // for idle that follows leaves time for an installation that should not happen.
    ASSERT_TRUE (pumpUntil ([&] { return downloadsFolder.getChildFile ("packs/pads.ZIP").existsAsFile(); }, 20000));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (MessageRecorder::messages().isEmpty());
    EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/Pads/Warm.fx").exists());

    // Not a web link: nothing at all. A link to another host, or plain http elsewhere: refused.
    const auto requestsBefore = server.numRequests();
    library->downloadEntryFile (juce::URL());
    library->downloadEntryFile (juce::URL ("not a link at all"));
    EXPECT_TRUE (MessageRecorder::messages().isEmpty());

    // The message is checked without pumping: these links are refused inside the call itself,
    // before a download begins.
    for (const auto* link : { "https://elsewhere.example/packs/pads.zip", "http://packs.example.com/pads.zip" })
    {
        MessageRecorder::messages().clear();
        library->downloadEntryFile (juce::URL (link));
        EXPECT_EQ (MessageRecorder::messages().joinIntoString ("|"), "Install Failed") << link;
    }

    // A zip that the library did not ask for (another user of the shared client fetched it).
    MessageRecorder::messages().clear();
    // Goes round the library and straight to the client. The library still learns of the finished
    // download and reports a failure, though it did not start it.
    library->webClient.downloadToCache (juce::URL (server.baseAddress() + "media/pads.zip"));
    ASSERT_TRUE (pumpUntil ([] { return MessageRecorder::messages().size() > 0; }, 20000));
    EXPECT_EQ (MessageRecorder::messages().joinIntoString ("|"), "Install Failed");
    EXPECT_FALSE (presetsFolder.getChildFile ("Fervor Synth/Pads/Warm.fx").exists());
    // The one extra request is the media download; the two unusable links above sent nothing to
    // the server.
    EXPECT_EQ (server.numRequests(), requestsBefore + 1);
}

// A failed download gives the same message as a refused archive, so the text alone does not tell
// them apart.
TEST_F (LibraryStore, AFailedPackDownloadIsReported)
{
    // Nothing served at that path: the download fails and leaves no file.
    library->downloadEntryFile (juce::URL (server.baseAddress() + "packs/missing.zip"));
    ASSERT_TRUE (pumpUntil ([] { return MessageRecorder::messages().size() > 0; }, 20000));
    EXPECT_EQ (MessageRecorder::messages().joinIntoString ("|"), "Install Failed");
    EXPECT_FALSE (downloadsFolder.getChildFile ("packs/missing.zip").exists());
}

TEST_F (LibraryStore, TheStartAsksForTheProductsPackListAndFilesTheAnswer)
{
    // SetUp has already started a library while no pack list was served. It is stopped and its
    // requests are cleared, so that the next start is observed from its beginning.
    stopLibrary();
    server.clearRequests();
    // Has to be in place before the start, which sends the request on its own.
    server.serve ("presets/list_packs/", FakeWebService::Reply::json (R"({"packs":[{"id":1,"name":"Pads"},{"id":2,"name":"Leads"}]})"));

    startLibrary();
    // Waits for the filed result and not just for the request, as the answer is handled later,
    // through the message queue.
    ASSERT_TRUE (pumpUntil ([&] { return packsOf ("Fervor Synth") != "none"; }, 20000));
    // Stops the test when the request is missing, since the next line reads the first recorded
    // request.
    ASSERT_EQ (server.requestsFor ("presets/list_packs/"), 1);
    EXPECT_EQ (server.requests()[0].field ("product"), "Fervor Synth");
    EXPECT_EQ (packsOf ("Fervor Synth"), "Fervor Synth{pack[name=Pads:string,id=1:int],pack[name=Leads:string,id=2:int]}");
}
