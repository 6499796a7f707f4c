/*
 * Checks which local file a web link stands for, and that a link which would lead outside its
 * folder stands for none. Results are compared as paths relative to the data root, with an empty
 * text for no file. The tables cover ordinary links and preset downloads, and a further test puts
 * files on disk to see which one a preview link selects. The last test sends such links through
 * API_Adaptor and expects no job, no request and no file.
 */
#include "OnlineTestSupport.h"

#include "online/LinkToLocalFile.h"

using namespace fervor::test;

namespace
{
// Adds a builder for preset links to the web client fixture. The link starts with the test
// server's address, and it is treated as a preset download only while that is the client's base
// address.
class LinkToLocalFile : public WebClientTest
{
protected:
    juce::URL presetLink (const juce::String& preset, const juce::String& product) const
    {
        // Both names travel as query parameters, so dots and slashes in them are not part of the
        // link's own path.
        return juce::URL (server.baseAddress() + "presets/download_preset/").withParameter ("preset_name", preset)
                                                                              .withParameter ("product_name", product);
    }
};

/** The file below the data root, or "" for no file. */
juce::String relativeToDataRoot (const juce::File& file)
{
    // An empty File is handled first, so that "no file" gives a fixed text instead of a path
    // worked out from nothing.
    return file == juce::File() ? juce::String() : file.getRelativePathFrom (userDataFolder);
}
} // namespace

TEST_F (LinkToLocalFile, MapsLinksBelowTheirRootOrToNothing)
{
    // The query is dropped, and both %20 and + become spaces. Escapes count in their decoded form:
    // a/%2e%2e/%2e%2e/x goes down one folder and up two, so it names nothing. Backslashes separate
    // folders just as slashes do. Bytes that are not UTF-8, such as a lone %c3, and control
    // characters such as %00 and %0a also leave no file. An "audio-market" host or first folder
    // sends the file below Downloads/API.
    const std::pair<const char*, const char*> rows[] = {
        { "https://cdn.example.com/packs/a/b.wav",               "Downloads/packs/a/b.wav" },
        { "https://cdn.example.com/a.png?size=2&x=..%2f",        "Downloads/a.png" },
        { "https://cdn.example.com/a%20b/c+d.png",                "Downloads/a b/c d.png" },
        { "https://cdn.example.com/a/%c3%a9t%c3%a9.wav",          "Downloads/a/\xc3\xa9t\xc3\xa9.wav" },
        { "https://cdn.example.com/a/./b.wav",                    "Downloads/a/b.wav" },
        { "https://cdn.example.com/audio-market/Media/1/x.wav",   "Downloads/API/audio-market/Media/1/x.wav" },
        { "https://audio-market.example.com/Media/1/x.wav",       "Downloads/API/Media/1/x.wav" },
        { "clips/a/b.wav",                                        "Downloads/a/b.wav" },

        // Nothing to name, or a name outside the folder
        { "https://cdn.example.com",                              "" },
        { "https://cdn.example.com/",                             "" },
        { "https://cdn.example.com/../etc/passwd",                "" },
        { "https://cdn.example.com/a/../../etc/passwd",           "" },
        { "https://cdn.example.com/a/%2e%2e/%2e%2e/x",            "" },
        { "https://cdn.example.com/a/..%2f..%2fx",                "" },
        { "https://cdn.example.com/a%5c..%5c..%5cx",              "" },
        { "https://cdn.example.com/a\\..\\..\\x",                 "" },
        { "https://cdn.example.com//etc/passwd",                  "" },
        { "https://cdn.example.com/%2fetc/passwd",                "" },
        { "https://cdn.example.com/audio-market/../../../x",      "" },
        { "https://cdn.example.com/a/%ff%fe.png",                 "" },
        { "https://cdn.example.com/a/%c3.png",                    "" },
        { "https://cdn.example.com/a/%00.png",                    "" },
        { "https://cdn.example.com/a/b%0a.png",                   "" },
    };

    for (const auto& [link, expected] : rows)
    {
        const auto file = linkToLocalFile (juce::URL (juce::CharPointer_UTF8 (link)));
        EXPECT_EQ (relativeToDataRoot (file), juce::String (juce::CharPointer_UTF8 (expected))) << link;
    }
}

TEST_F (LinkToLocalFile, PresetDownloadsNameTheirPresetFile)
{
    // The product chooses the place: "sfz" in either case gives a bare name below SampleBanks, and
    // another product gives its own folder below Presets with ".fx" added. Climbing out through
    // either name, or an empty preset name, gives no file.
    const std::tuple<const char*, const char*, const char*> rows[] = {
        { "Piano", "Fervor Synth", "Presets/Fervor Synth/Piano.fx" },
        { "Piano", "sfz", "SampleBanks/Piano" },
        { "Piano", "SFZ", "SampleBanks/Piano" },
        { "../../Piano", "Fervor Synth", "" },
        { "a/../../../Piano", "Fervor Synth", "" },
        { "..", "SFZ", "" },
        { "Piano", "../..", "" },
        { "", "Fervor Synth", "" },
    };

    for (const auto& [preset, product, expected] : rows)
        EXPECT_EQ (relativeToDataRoot (linkToLocalFile (presetLink (preset, product))), expected) << preset << " of " << product;

    // The same address under another base is an ordinary store link.
    setBaseAddress ("https://api.example.com/");
    // presetLink still uses the server's address, so only the client's base has changed. The path
    // alone now names the file, and the preset and product are lost with the query.
    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (presetLink ("Piano", "sfz"))), "Downloads/presets/download_preset");
}

TEST_F (LinkToLocalFile, APreviewStandsForTheFullFileBesideIt)
{
    const juce::URL preview ("https://cdn.example.com/x/kick_p.mp3");
    const auto folder = downloadsFolder.getChildFile ("x");
    folder.createDirectory();

    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (preview)), "Downloads/x/kick_p.mp3");

    folder.getChildFile ("kick.mp3").createDirectory();   // a folder is not a file
    // Candidates are added from the least preferred to the most, and earlier ones stay in place.
    // Each new result therefore shows the order of choice: wav before aiff before flac, and the
    // preview's own name if none exists.
    folder.getChildFile ("kick.flac").replaceWithText ("flac");
    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (preview)), "Downloads/x/kick.flac");

    folder.getChildFile ("kick.aiff").replaceWithText ("aiff");
    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (preview)), "Downloads/x/kick.aiff");

    folder.getChildFile ("kick.wav").replaceWithText ("wav");
    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (preview)), "Downloads/x/kick.wav");

    // A name too short to hold more than "_p" is its own file.
    folder.getChildFile (".wav").replaceWithText ("wav");
    // Taking "_p" off this name would leave nothing, and the ".wav" file just written would then
    // match as the full file.
    EXPECT_EQ (relativeToDataRoot (linkToLocalFile (juce::URL ("https://cdn.example.com/x/_p.mp3"))), "Downloads/x/_p.mp3");
}

TEST_F (LinkToLocalFile, LinksThatNameNoFileDownloadNothing)
{
    API_Adaptor client;

    // The links begin with a slash, so the one ending the base address is removed; otherwise the
    // doubled slash alone could be what gets them turned down.
    for (auto link : { "/../../escape.png", "/a/%2e%2e/%2e%2e/%2e%2e/escape.png", "/%2fetc/passwd" })
        client.downloadToCache (juce::URL (server.baseAddress().dropLastCharacters (1) + link));

    client.downloadPresetFile ("../../../escape", "Fervor Synth");

    EXPECT_EQ (client.getNumQueuedJobs(), 0);
    ASSERT_TRUE (drainMessageQueue (2));
    // An empty job queue would not reveal a request that had already gone out, so the server's own
    // count is checked too.
    EXPECT_EQ (server.numRequests(), 0);
    // Two steps up from Downloads is the folder that holds the data root, which is where
    // "/../../escape.png" would have landed.
    EXPECT_FALSE (userDataFolder.getParentDirectory().getChildFile ("escape.png").exists());
}
