#pragma once

#include "online/API_Adaptor.h"
#include "preset_library/AudioScanner.h"
#include "preset_library/LibraryFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace juce { class AudioThumbnailCache; }

class LibraryReader;

/** The process-wide content library: the user's audio material and the packs known for every
    product. Created on first use by the shared data object, which owns it.

    Four trees live under one recursive lock: "Samples" (short audio files and store clips),
    "Tracks" (long audio files), "Presets" (one preset index per processor) and "Packs" (one node
    per product). They are children of the in-memory root "Library", which also holds the scan
    folders ("directories"). The "Library Reader" thread restores the trees from the files in
    <data root>/Library at construction; the "Audio Scanner" thread files the audio folders'
    contents; the destructor writes the trees back.

    Whoever reads or changes a tree holds `lock` meanwhile. The audio thread never touches the
    library. Every change is announced as a change message (delivered on the message thread).

    The manager's web client is the store client that the search panels share; its replies land
    in changeListenerCallback, which files pack lists and pack information, marks bought clips and
    installs downloaded content packs.
*/
class LibraryManager : public juce::ChangeBroadcaster,
                       public juce::ChangeListener
{
public:
    /** The product under which the store files packs of audio clips. */
    static constexpr const char* audioClipProductName = "Audio Market";

    /** Files lying directly in a folder of this name belong to another of the maker's products
        and are not filed by a scan. */
    static constexpr const char* skippedProductFolderName = "Cobblewick";

    /** Entries are numbered from here on a first start. */
    static constexpr juce::int32 firstUid = 10000;

    /** Most thumbnails kept by the thumbnail cache. */
    static constexpr int thumbnailsKept = 40;

    LibraryManager();
    ~LibraryManager() override;

    //==============================================================================
    // Trees

    juce::CriticalSection lock;   ///< guards every tree below (recursive)
    juce::ValueTree root    { "Library" };
    juce::ValueTree samples { "Samples" };
    juce::ValueTree tracks  { "Tracks" };
    juce::ValueTree presets { "Presets" };
    juce::ValueTree packs   { "Packs" };

    /** The child of "Presets" named after the product (appended when missing). Any thread. */
    juce::ValueTree getProductPresets (const juce::String& product);

    /** The child of "Packs" named after the product (appended when missing). Any thread. */
    juce::ValueTree getProductPacks (const juce::String& product);

    //==============================================================================
    // Scanning and filing audio files

    /** Adds the folder to "directories" and starts a new scan over every scan folder and the
        store's download folder, after the running scan (if any) has stopped. Not to be called
        while holding the library lock: a scan being stopped may be waiting for it. */
    void addScanDirectory (const juce::File& folder);

    /** Files one audio file: shorter than 60 whole seconds as a "Sample", else as a "Track".
        Returns the entry, or an invalid tree for a store preview ("..._p") or a file no format
        opens. Any thread. */
    juce::ValueTree addAudioFile (const juce::File& file);

    /** Files the file as a "Sample" (one entry per path, updated in place). */
    juce::ValueTree addSampleEntry (const juce::File& file);

    /** Files the file as a "Track"; nothing when no format opens it. */
    juce::ValueTree addTrackEntry (const juce::File& file);

    /** Sets the entry's missing file properties from the audio file named by its "path". */
    void readAudioMetadata (juce::ValueTree entry);

    /** The next entry number; the counter then grows by one (a counter of 0 is first set to 1). */
    juce::int32 takeNextUid();
    juce::int32 getUidCounter() const noexcept              { return uidCounter.load(); }
    void setUidCounter (juce::int32 value) noexcept         { uidCounter = value; }

    /** Waits until the running scan, if any, has ended (tests and the benchmark). */
    bool waitForScan (int timeoutMs);

    /** Waits until the library files have been read. */
    bool waitForLibraryFiles (int timeoutMs);

    //==============================================================================
    // Remembered folders ("Settings" file)

    void loadPathList (const juce::ValueTree& settings);
    void savePathList (juce::ValueTree settings) const;
    juce::StringArray getRememberedFolders() const;

    //==============================================================================
    // The store

    API_Adaptor webClient;

    /** Files one store pack under the product (the entry with its "id", else a new one that
        replaces an entry of the same "name"). Nothing without "id" and "name". */
    void storePack (const juce::String& product, const juce::ValueTree& pack);

    /** The pack entry, or an invalid tree while the store is being asked for it. Any thread. */
    juce::ValueTree getPackByName (const juce::String& product, const juce::String& packName);
    juce::ValueTree getPackById (const juce::String& product, int packId);

    /** The library entry of a store clip (by "id", then "UID", in Samples then Tracks), created
        as a "clip" when missing; a new one asks the store for its information. */
    juce::ValueTree getClipEntry (int clipId);

    /** Downloads a content pack into the download folder; installed when it has arrived. Only
        https links (plain http on the loopback host) on the web service's host are taken: an
        empty or non-web link starts nothing, a web link elsewhere is refused with "Install
        Failed". Message thread. */
    void downloadEntryFile (const juce::URL& link);

    /** Installs a downloaded content pack into the data root: "New Presets Installed", or
        "Install Failed" and nothing changed when the pack is refused. The archive is deleted. */
    juce::Result installContentPack (const juce::File& archive);

    /** The reply handler of the web client. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache& getThumbnailCache() noexcept   { return *thumbnailCache; }

    /** The library files and what became of each at start. */
    const LibraryFiles::Status& getFileStatus (LibraryFiles::Name name) const noexcept   { return fileStatus[(size_t) name]; }

private:
    friend class LibraryReader;
    friend class AudioScanner;

    enum class Handling { carryOn, stop };

    void startWebRequests();
    void readSettingsFile();
    void writeLibraryFiles();
    void libraryFilesDone();
    void fileScannedAudio (const juce::Array<AudioFileFacts>& facts, const std::function<bool()>& shouldStop);
    juce::ValueTree fileAudio (const AudioFileFacts& facts);
    juce::ValueTree addSampleEntry (const juce::File& file, const std::optional<AudioFileFacts>& facts);
    juce::ValueTree addTrackEntry (const juce::File& file, const std::optional<AudioFileFacts>& facts);
    void readAudioMetadata (juce::ValueTree entry, const std::optional<AudioFileFacts>& facts);
    void setMeasuredLength (juce::ValueTree entry, const std::optional<AudioFileFacts>& facts);
    std::optional<AudioFileFacts> measure (const juce::File& file);
    Handling handleReply (const ApiResponse& reply, const juce::String& base);
    bool isPackLinkAccepted (const juce::URL& link) const;

    std::atomic<juce::int32> uidCounter { firstUid };
    juce::StringArray rememberedFolders;
    mutable juce::CriticalSection foldersLock;

    std::array<LibraryFiles::Status, LibraryFiles::numNames> fileStatus;
    juce::WaitableEvent libraryFilesRead { true };

    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;
    std::unique_ptr<LibraryReader> reader;
    std::unique_ptr<AudioScanner> scanner;
    juce::CriticalSection scannerLock;

    juce::StringArray pendingPackDownloads;   // message thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
