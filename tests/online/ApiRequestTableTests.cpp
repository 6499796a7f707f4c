// Every request of the account, the reports and the store catalogue, in every state of the
// account, against the fake web service: its method, its path, its fields in order and its file
// parts.

#include "OnlineTestSupport.h"

#include "online/LinkToLocalFile.h"

#include <functional>

using namespace fervor::test;

namespace
{
/** The states of the account that the e-mail rules tell apart. */
struct AccountState
{
    const char* name;
    bool hasEmail;
    juce::String email;   // "{placeholder}" stands for the placeholder account address
};

const AccountState accountStates[] = {
    { "signed out", false, {} },
    { "empty e-mail", true, "" },
    { "placeholder account", true, "{placeholder}" },
    { "signed in", true, "ann@example.com" },
};

struct RequestRow
{
    const char* name;
    const char* method;
    const char* path;
    /** "name=value|..." in order; "=*" accepts any value. The e-mail tokens expand by state:
        {E1} "|email=" when the e-mail is not empty; {E2} "|email=" when the account has one;
        {E3} "|user_email=" when not empty and not the placeholder; {UEX} "|user_email=" when not
        empty; {UE} the e-mail (empty without one); {UENONE} the e-mail or "none"; {UEPH} the
        e-mail or the placeholder. */
    juce::String fields;
    juce::String files;   // "field:file name:MIME type" per part
    std::function<void (API_Adaptor&)> send;
};

ApiSearchQuery clipQuery()
{
    ApiSearchQuery q;
    q.search = "kick";
    q.page = 2;
    q.pages = 3;
    q.bpmLow = 70.0f;
    q.bpmHigh = 90.0f;
    q.artistId = 17;
    q.artist = "Zed";
    q.type = "loop";
    q.genre = "house";
    return q;
}

juce::File profilePicture()
{
    return userDataFolder.getChildFile ("pictures").getChildFile ("face.jpg");
}

std::vector<RequestRow> requestRows()
{
    return {
        // Reports
        { "crash report", "POST", "crashlogs/report_crash/", "product_name=Fervor Synth|version=8.27|OS=*|user_email={UEPH}",
          "crash_file:crashLog:text/plain",
          [] (API_Adaptor& c)
          {
              MySharedData::getCrashLogFile().replaceWithText ("trace");
              API_Adaptor::allowReportsAgain();
              c.sendCrashLog();
          } },
        { "usage report", "POST", "usage/start_session/", "user_email={UE}|product_name=Fervor Synth|version=8.27|OS=*|host=*|region=*", "",
          [] (API_Adaptor&)
          {
              API_Adaptor::allowReportsAgain();
              (new API_Adaptor_Deleting())->startUsageSession();
          } },
        { "error report", "POST", "send_error_email/", "subject=ERROR|message=boom", "",
          [] (API_Adaptor&) { sendErrorReport ("ERROR", "boom"); } },

        // Account
        { "sign-in", "POST", "customer/login/", "email=ann|password=pw", "", [] (API_Adaptor& c) { c.login ("ann", "pw"); } },
        { "sign-up", "POST", "customer/register/", "email=bo@example.com|password=pw|user_name=bo", "",
          [] (API_Adaptor& c) { c.registerCustomer ("bo@example.com", "bo", "pw"); } },
        { "user information, waiting", "POST", "registration/get_user_info/", "user_email=cy@example.com", "",
          [] (API_Adaptor& c) { c.getUserInfo ("cy@example.com", true); } },
        { "user information, queued", "POST", "registration/get_user_info/", "user_email=cy@example.com", "",
          [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfo ("cy@example.com", false).isValid()); } },
        { "user information by id", "POST", "registration/get_user_info/", "user_id=42", "",
          [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfoById (42).isValid()); } },
        { "profile fields", "POST", "registration/set_user_info/", "user_email={UE}|a=x|c=y", "",
          [] (API_Adaptor& c)
          {
              juce::ValueTree info ("info");
              info.setProperty ("a", "x", nullptr).setProperty ("b", "", nullptr).setProperty ("c", "y", nullptr);
              c.setUserInfo (info);
          } },
        { "profile picture", "POST", "registration/upload_profile_image/", "user_email={UENONE}", "profile_image:face.jpg:image/jpeg",
          [] (API_Adaptor& c) { c.uploadProfileImage (profilePicture().getFullPathName()); } },

        // Searches
        { "clip search", "POST", "audioclip/search_audio/",
          "search=kick|searchPlatform=QM Fervor Synth|page=2|bpm_high=90|artist=17|type=loop|genre=house{E1}", "",
          [] (API_Adaptor& c) { c.searchClips (clipQuery()); } },
        { "clip search without a page count or filters", "POST", "audioclip/search_audio/",
          "search=|searchPlatform=QM Fervor Synth|bpm_low=80|bpm_high=85{E1}", "",
          [] (API_Adaptor& c)
          {
              ApiSearchQuery q;
              q.pages = 0;
              q.bpmLow = 80.0f;
              q.bpmHigh = 85.0f;
              c.searchClips (q);
          } },
        { "clip search in a pack", "POST", "audioclip/search_audio/", "pack=5|search=|searchPlatform=QM Fervor Synth|page=2{E1}", "",
          [] (API_Adaptor& c)
          {
              auto q = clipQuery();
              q.packId = 5;
              c.searchClips (q);
          } },
        { "clips of a pack", "POST", "audioclip/search_audio/", "pack=7|search=|searchPlatform=QM Fervor Synth|page=3{E1}", "",
          [] (API_Adaptor& c) { c.searchClipsInPack (7, 3); } },
        { "pack search", "POST", "pack/search/", "search=dub|searchPlatform=QM Fervor Synth|bpm_low=70|bpm_high=95.5|artist=Zed{E1}", "",
          [] (API_Adaptor& c)
          {
              ApiSearchQuery q;
              q.search = "dub";
              q.pages = 0;
              q.bpmLow = 70.0f;
              q.bpmHigh = 95.5f;
              q.artist = "Zed";
              c.searchPacks (q);
          } },
        { "preset-pack search", "POST", "presets/search_packs/", "search=pad|product_name=Fervor Synth|page=4{E1}", "",
          [] (API_Adaptor& c)
          {
              ApiSearchQuery q;
              q.search = "pad";
              q.productName = "Fervor Synth";
              q.page = 4;
              q.pages = 0;
              c.searchPresetPacks (q);
          } },
        { "preset list", "POST", "presets/get_presets/", "product_name=Fervor Synth|user_email={UE}|page=1|pack_id=9|search=warm|owned_only=1", "",
          [] (API_Adaptor& c)
          {
              ApiSearchQuery q;
              q.productName = "Fervor Synth";
              q.packId = 9;
              q.search = "warm";
              q.ownedOnly = true;
              c.listPresets (q);
          } },
        { "plain preset list", "POST", "presets/get_presets/", "product_name=|user_email={UE}|page=1", "",
          [] (API_Adaptor& c) { c.listPresets ({}); } },
        { "presets of a pack", "POST", "presets/get_presets/", "pack_id=9|search=|page=1{UEX}", "",
          [] (API_Adaptor& c) { c.getPresetsInPack (9); } },

        // Pack and preset records
        { "pack information by id", "POST", "pack/get_pack_info/", "id=12", "", [] (API_Adaptor& c) { c.getPackInfoById (12); } },
        { "pack information by name", "POST", "pack/get_pack_info/", "name=Deep", "", [] (API_Adaptor& c) { c.getPackInfoByName ("Deep"); } },
        { "pack by id", "POST", "presets/get_pack/", "pack_id=13", "", [] (API_Adaptor& c) { c.getPackById (13); } },
        { "pack by name", "POST", "presets/get_pack/", "product_name=QM Fervor Synth|pack_name=Deep", "",
          [] (API_Adaptor& c) { c.getPackByName ("QM Fervor Synth", "Deep"); } },
        { "packs of a product", "POST", "presets/list_packs/", "product=Fervor Synth", "",
          [] (API_Adaptor& c) { c.listPacks ("QM Fervor Synth"); } },
        { "packs of a product without the prefix", "POST", "presets/list_packs/", "product=qm Fervor", "",
          [] (API_Adaptor& c) { c.listPacks ("qm Fervor"); } },
        { "preset by id", "POST", "presets/get_preset/", "preset_id=77{E3}", "", [] (API_Adaptor& c) { c.getPresetById (77); } },
        { "preset by name, queued", "POST", "presets/get_preset/", "preset_name=Warm|product_name=Fervor Synth{E3}", "",
          [] (API_Adaptor& c) { c.getPresetByName ("Fervor Synth", "Warm", false); } },
        { "preset by name, waiting", "POST", "presets/get_preset/", "preset_name=Warm|product_name=QM Fervor Synth{E3}", "",
          [] (API_Adaptor& c) { c.getPresetByName ("QM Fervor Synth", "Warm", true); } },

        // Audio clips
        { "audio information", "POST", "audioclip/get_audio_info/", "pack=Vaultsong|file=kick.wav{E1}", "",
          [] (API_Adaptor& c) { c.getAudioInfo ("kick.wav", "Vaultsong"); } },
        { "audio information by file name", "POST", "audioclip/get_audio_info/", "pack=Vaultsong{E2}|filename=kick.wav", "",
          [] (API_Adaptor& c) { c.getAudioInfoByFileName ("kick.wav", "Vaultsong"); } },
        { "audio ownership, waiting", "POST", "audioclip/get_audio_info/", "id=5{E1}", "",
          [] (API_Adaptor& c) { c.getAudioOwnership (5, true); } },
        { "audio ownership, queued", "POST", "audioclip/get_audio_info/", "id=5{E1}", "",
          [] (API_Adaptor& c) { c.getAudioOwnership (5, false); } },
        { "audio clip fetch", "POST", "audioclip/get_audio_info/", "id=6{E2}|pack=Deep", "",
          [] (API_Adaptor& c) { c.fetchAudioClip (6, "Deep"); } },
        { "preset file", "GET", "presets/download_preset/", "preset_name=Warm|product_name=Fervor Synth", "",
          [] (API_Adaptor& c) { c.downloadPresetFile ("Warm", "QM Fervor Synth"); } },
    };
}

juce::String expandFields (juce::String text, const AccountState& state, const juce::String& placeholder)
{
    const auto email = state.email == "{placeholder}" ? placeholder : state.email;
    auto field = [] (bool condition, const juce::String& name, const juce::String& value)
    {
        return condition ? "|" + name + "=" + value : juce::String();
    };

    return text.replace ("{E1}", field (email.isNotEmpty(), "email", email))
               .replace ("{E2}", field (state.hasEmail, "email", email))
               .replace ("{E3}", field (email.isNotEmpty() && email != placeholder, "user_email", email))
               .replace ("{UEX}", field (email.isNotEmpty(), "user_email", email))
               .replace ("{UENONE}", state.hasEmail ? email : juce::String ("none"))
               .replace ("{UEPH}", state.hasEmail ? email : placeholder)
               .replace ("{UE}", email);
}

/** Whether the fields sent match the expected "name=value|..." ("=*" accepts any value). */
bool fieldsMatch (const FakeWebService::Request& sent, const juce::String& expected)
{
    const auto wanted = juce::StringArray::fromTokens (expected, "|", {});

    if ((int) sent.fields.size() != wanted.size())
        return false;

    for (int i = 0; i < wanted.size(); ++i)
    {
        const auto& [name, value] = sent.fields[(size_t) i];

        if (wanted[i].endsWith ("=*") ? name != wanted[i].dropLastCharacters (2) : name + "=" + value != wanted[i])
            return false;
    }

    return true;
}

juce::String describeFields (const FakeWebService::Request& sent)
{
    juce::StringArray fields;

    for (const auto& [name, value] : sent.fields)
        fields.add (name + "=" + value);

    return fields.joinIntoString ("|");
}

juce::String describeFiles (const FakeWebService::Request& sent)
{
    juce::StringArray files;

    for (const auto& f : sent.files)
        files.add (f.field + ":" + f.fileName + ":" + f.mimeType);

    return files.joinIntoString ("|");
}

class WebRequests : public WebClientTest
{
protected:
    void SetUp() override
    {
        WebClientTest::SetUp();
        profilePicture().getParentDirectory().createDirectory();
        profilePicture().replaceWithText ("jpeg bytes");
        server.serve ("registration/upload_profile_image/", FakeWebService::Reply::json ("{\"url\": \"x\"}"));
        captureMessages();
    }

    void TearDown() override
    {
        WebClientTest::TearDown();
    }

    void setAccount (const AccountState& state)
    {
        shared->clearUserData();

        if (state.hasEmail)
            signIn (state.email == "{placeholder}" ? placeholder() : state.email);
    }

    /** Sends one request on a new client and waits until everything it started has ended. */
    std::vector<FakeWebService::Request> sendOn (const std::function<void (API_Adaptor&)>& send, int expected)
    {
        server.clearRequests();

        {
            API_Adaptor client;
            send (client);
            EXPECT_TRUE (waitForRequests (expected));
            EXPECT_TRUE (pumpUntil ([&] { return client.getNumQueuedJobs() == 0 && ! client.isThreadRunning() && ! client.isDownloading(); }));
            EXPECT_TRUE (drainMessageQueue (2));
        }

        return server.requests();
    }

};
} // namespace

//==============================================================================
TEST_F (WebRequests, EveryRequestInEveryAccountState)
{
    for (const auto& state : accountStates)
    {
        for (const auto& row : requestRows())
        {
            setAccount (state);
            const auto sent = sendOn (row.send, 1);
            const auto context = juce::String (row.name) + ", " + state.name;

            ASSERT_EQ (sent.size(), 1u) << context;
            EXPECT_EQ (sent[0].method, row.method) << context;
            EXPECT_EQ (sent[0].path, row.path) << context;

            const auto expected = expandFields (row.fields, state, placeholder());
            EXPECT_TRUE (fieldsMatch (sent[0], expected)) << context << "\n  sent:     " << describeFields (sent[0])
                                                          << "\n  expected: " << expected;
            EXPECT_EQ (describeFiles (sent[0]), row.files) << context;
        }
    }
}

TEST_F (WebRequests, RequestsWithoutValidArgumentsSendNothing)
{
    const std::pair<const char*, std::function<void (API_Adaptor&)>> rows[] = {
        { "user information by id 0", [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfoById (0).isValid()); } },
        { "user information by id -3", [] (API_Adaptor& c) { c.getUserInfoById (-3); } },
        { "audio information without a file", [] (API_Adaptor& c) { c.getAudioInfo ({}, "Vaultsong"); } },
        { "audio information by an empty file name", [] (API_Adaptor& c) { EXPECT_FALSE (c.getAudioInfoByFileName ({}, "x").isValid()); } },
        { "audio ownership of -1", [] (API_Adaptor& c) { c.getAudioOwnership (-1, true); c.getAudioOwnership (-1, false); } },
        { "a query of kind 4", [] (API_Adaptor& c) { ApiSearchQuery q; q.kind = 4; c.runQuery (q); } },
        { "a missing profile picture", [] (API_Adaptor& c) { c.uploadProfileImage (userDataFolder.getChildFile ("none.jpg").getFullPathName()); } },
        { "a preset file that maps to no file", [] (API_Adaptor& c) { c.downloadPresetFile ("../../escape", "Fervor Synth"); } },
        { "an empty link", [] (API_Adaptor& c) { c.downloadToCache (juce::URL()); } },
    };

    signIn ("ann@example.com");

    for (const auto& [name, send] : rows)
        EXPECT_EQ (sendOn (send, 0).size(), 0u) << name;
}

TEST_F (WebRequests, ProfilePictureUploadTellsHowItWent)
{
    const std::tuple<const char*, FakeWebService::Reply, const char*, const char*> rows[] = {
        { "accepted", FakeWebService::Reply::json ("{\"url\": \"x\"}"), "Profile Updated", nullptr },
        { "refused", FakeWebService::Reply::json ("{\"errorMessage\": \"too large\"}"), "too large", "connection error too large" },
        { "not JSON", FakeWebService::Reply::json ("<html>oops</html>"), "connection error", "connection error trying to upload preset" },
        { "empty object", FakeWebService::Reply::json ("{}"), "connection error", "connection error trying to upload preset" },
        { "no answer", FakeWebService::Reply::closed(), "connection error", "connection error trying to upload preset" },
    };

    for (const auto& [name, reply, shown, reported] : rows)
    {
        server.serve ("registration/upload_profile_image/", reply);
        shownMessages().clear();
        const auto sent = sendOn ([] (API_Adaptor& c) { c.uploadProfileImage (profilePicture().getFullPathName()); },
                                  reported != nullptr ? 2 : 1);

        EXPECT_EQ (shownMessages().joinIntoString ("|"), shown) << name;
        ASSERT_EQ (sent.size(), reported != nullptr ? 2u : 1u) << name;
        EXPECT_EQ (sent[0].files[0].data.toString(), "jpeg bytes") << name;

        if (reported != nullptr)
        {
            EXPECT_EQ (sent[1].path, "send_error_email/") << name;
            EXPECT_EQ (describeFields (sent[1]), "subject=ERROR|message=" + juce::String (reported)) << name;
        }
    }
}

TEST_F (WebRequests, AudioInformationDownloadsTheLinkItGets)
{
    const auto link = [this] (const juce::String& path) { return server.baseAddress() + path; };
    server.serve ("audio-market/Media/1/x.wav", FakeWebService::Reply::bytes (juce::MemoryBlock ("RIFF", 4)));
    server.serve ("clips/a/preview.mp3", FakeWebService::Reply::bytes (juce::MemoryBlock ("ID3", 3)));

    struct Row
    {
        const char* name;
        juce::String reply;
        juce::String downloaded;   // path asked of the service after the information, empty for none
        juce::File file;           // where it lands
    };

    const Row rows[] = {
        { "both links: the download link", "{\"download_link\": \"" + link ("audio-market/Media/1/x.wav") + "\", \"preview_link\": \"" + link ("clips/a/preview.mp3") + "\"}",
          "audio-market/Media/1/x.wav", downloadsFolder.getChildFile ("API/Media/1/x.wav") },
        { "only a preview link", "{\"preview_link\": \"" + link ("clips/a/preview.mp3") + "\"}",
          "clips/a/preview.mp3", downloadsFolder.getChildFile ("a/preview.mp3") },
        { "an empty download link", "{\"download_link\": \"\", \"preview_link\": \"" + link ("clips/a/preview.mp3") + "\"}", {}, {} },
        { "no link", "{\"id\": 3}", {}, {} },
        { "a link to another host over http", "{\"download_link\": \"http://example.com/x.wav\"}", {}, {} },
    };

    for (const auto& row : rows)
    {
        downloadsFolder.deleteRecursively();
        server.serve ("audioclip/get_audio_info/", FakeWebService::Reply::json (row.reply));
        const auto sent = sendOn ([] (API_Adaptor& c) { c.getAudioInfo ("x.wav", "Vaultsong"); }, row.downloaded.isEmpty() ? 1 : 2);

        ASSERT_EQ (sent.size(), row.downloaded.isEmpty() ? 1u : 2u) << row.name;

        if (row.downloaded.isNotEmpty())
        {
            EXPECT_EQ (sent[1].method, "GET") << row.name;
            EXPECT_EQ (sent[1].path, row.downloaded) << row.name;
            EXPECT_TRUE (row.file.existsAsFile()) << row.name;
        }
    }

    // A clip already on disk: the information is still asked for, nothing is downloaded again.
    server.serve ("audioclip/get_audio_info/", FakeWebService::Reply::json ("{\"download_link\": \"" + link ("audio-market/Media/1/x.wav") + "\"}"));
    sendOn ([] (API_Adaptor& c) { c.getAudioInfo ("x.wav", "Vaultsong"); }, 2);
    const auto again = sendOn ([] (API_Adaptor& c) { c.getAudioInfo ("x.wav", "Vaultsong"); }, 1);
    EXPECT_EQ (again.size(), 1u);

    // The clip fetch keeps the link's whole path below the host.
    const auto fetched = sendOn ([] (API_Adaptor& c) { c.fetchAudioClip (4, {}); }, 2);
    ASSERT_EQ (fetched.size(), 2u);
    EXPECT_TRUE (downloadsFolder.getChildFile ("API/audio-market/Media/1/x.wav").existsAsFile());
}
