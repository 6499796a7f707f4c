// Filing audio files as "Sample" and "Track" entries, and the entry counter.

#include "preset_library/LibraryManager.h"

#include "core/SharedConstants.h"
#include "preset_library/AudioScanner.h"

namespace
{
/** A store preview carries this ending (case-sensitive). */
bool isStorePreview (const juce::File& file)
{
    // The extension is dropped before the test, so "loop_p.wav" counts as a preview while
    // "loop_P.wav" does not.
    return file.getFileNameWithoutExtension().endsWith ("_p");
}

bool isFileToFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

void setIfMissing (juce::ValueTree& entry, const juce::Identifier& key, const juce::var& value)
{
    // A property that is present but empty counts as present and is left alone.
    if (! entry.hasProperty (key))
        entry.setProperty (key, value, nullptr);
}
} // namespace

juce::int32 LibraryManager::takeNextUid()
{
    // Lock-free, so the counter can be drawn on without holding the library lock.
    auto current = uidCounter.load();

    for (;;)
    {
        // Zero is never handed out: a counter of 0 gives 1 and leaves 2 behind, a counter of 7
        // gives 7 and leaves 8.
        const auto uid = current == 0 ? 1 : current;

        // When another thread got in first, the failed exchange reloads current with the newer
        // value and the loop works out uid again, so two callers can't receive the same number.
        if (uidCounter.compare_exchange_weak (current, uid + 1))
            return uid;
    }
}

std::optional<AudioFileFacts> LibraryManager::measure (const juce::File& file)
{
    return AudioScanner::measure (formatManager, file);
}

juce::ValueTree LibraryManager::addAudioFile (const juce::File& file)
{
    if (isStorePreview (file))
        return {};

    const auto facts = measure (file);

    // A file that can't be measured is not filed at all by this route, although addSampleEntry
    // (file) would still make an entry for it.
    if (! facts.has_value())
        return {};

    return fileAudio (*facts);
}

juce::ValueTree LibraryManager::fileAudio (const AudioFileFacts& facts)
{
    // The boundary belongs to the tracks: 59 whole seconds make a sample, 60 make a track.
    return facts.wholeSeconds() < 60 ? addSampleEntry (facts.file, facts)
                                     : addTrackEntry (facts.file, facts);
}

void LibraryManager::fileScannedAudio (const juce::Array<AudioFileFacts>& measured, const std::function<bool()>& shouldStop)
{
    {
        // One lock spans the batch, so other users of the lock see it whole. The entry methods
        // take the same lock again, which works because it is re-entrant.
        const juce::ScopedLock sl (lock);

        for (const auto& facts : measured)
        {
            // Asked before each file; entries filed before the stop remain in the library.
            if (shouldStop())
                break;

            fileAudio (facts);
        }
    }

    // Sent after a stopped batch too. Tracks depend on it, since addTrackEntry sends no message
    // itself.
    sendChangeMessage();
}

juce::ValueTree LibraryManager::addSampleEntry (const juce::File& file)
{
    return addSampleEntry (file, isFileToFile (file) ? measure (file) : std::nullopt);
}

juce::ValueTree LibraryManager::addSampleEntry (const juce::File& file, const std::optional<AudioFileFacts>& facts)
{
    // Missing facts are no obstacle here: a sample that could not be measured is still filed, just
    // without a newly set length.
    if (! isFileToFile (file))
        return {};

    const auto path = file.getFullPathName();
    const auto legalName = juce::File::createLegalFileName (file.getFileNameWithoutExtension());

    const juce::ScopedLock sl (lock);
    // The search and the later append happen under one lock, so two threads filing the same path
    // can't add it twice. The path is the identity: a known one is updated in place.
    auto entry = samples.getChildWithProperty ("path", path);
    const bool isNew = ! entry.isValid();

    if (isNew)
        entry = juce::ValueTree ("Sample");

    // These overwrite older values on every filing, which leaves only "name", "length" and
    // "duration" for readAudioMetadata to fill in when missing.
    entry.setProperty ("title", legalName, nullptr)
         .setProperty ("filename", legalName, nullptr)
         .setProperty ("path", path, nullptr)
         .setProperty ("source", path, nullptr)
         .setProperty ("originalFile", path, nullptr)
         .setProperty ("artist", file.getParentDirectory().getFileName(), nullptr);

    readAudioMetadata (entry, facts);
    setMeasuredLength (entry, facts);
    // Filing a known path again also draws a new number, so a UID does not stay with a file across
    // filings.
    entry.setProperty ("UID", takeNextUid(), nullptr);

    // Appended only once its properties are set, so listeners to the tree meet a complete entry.
    if (isNew)
        samples.appendChild (entry, nullptr);

    sendChangeMessage();
    return entry;
}

juce::ValueTree LibraryManager::addTrackEntry (const juce::File& file)
{
    return addTrackEntry (file, isFileToFile (file) ? measure (file) : std::nullopt);
}

juce::ValueTree LibraryManager::addTrackEntry (const juce::File& file, const std::optional<AudioFileFacts>& facts)
{
    // Stricter than for samples: without measured facts there is no track entry.
    if (! isFileToFile (file) || ! facts.has_value())
        return {};

    const auto path = file.getFullPathName();

    const juce::ScopedLock sl (lock);
    auto entry = tracks.getChildWithProperty ("path", path);
    const bool isNew = ! entry.isValid();

    if (isNew)
        entry = juce::ValueTree ("Track");

    entry.setProperty ("path", path, nullptr)
         .setProperty ("originalFile", path, nullptr);

    readAudioMetadata (entry, facts);
    setMeasuredLength (entry, facts);
    // Set after the metadata step, which only fills gaps, so the parent folder's name replaces an
    // artist stored earlier.
    entry.setProperty ("artist", file.getParentDirectory().getFileName(), nullptr);
    entry.setProperty ("UID", takeNextUid(), nullptr);

    if (isNew)
        tracks.appendChild (entry, nullptr);

    return entry;
}

void LibraryManager::readAudioMetadata (juce::ValueTree entry)
{
    // The entry is passed by value, but a ValueTree is a handle to shared data, so what is set
    // here appears in the caller's entry.
    const auto path = toPortablePath (entry.getProperty ("path").toString());

    // The absolute path test comes first because juce::File expects a full path.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    readAudioMetadata (entry, measure (juce::File (path)));
}

void LibraryManager::readAudioMetadata (juce::ValueTree entry, const std::optional<AudioFileFacts>& facts)
{
    if (! facts.has_value())
        return;

    const auto& file = facts->file;
    const auto baseName = file.getFileNameWithoutExtension();
    const auto seconds = facts->lengthSeconds();

    const juce::ScopedLock sl (lock);
    setIfMissing (entry, "filename", baseName);
    setIfMissing (entry, "name", baseName);
    setIfMissing (entry, "title", baseName);
    setIfMissing (entry, "source", file.getFullPathName());
    setIfMissing (entry, "artist", file.getParentDirectory().getFileName());
    setIfMissing (entry, "length", seconds);
    setIfMissing (entry, "duration", seconds);
}

void LibraryManager::setMeasuredLength (juce::ValueTree entry, const std::optional<AudioFileFacts>& facts)
{
    // A filed file's length is always its own: one edited since the last scan shows its new
    // length instead of the one its entry was first given.
    if (facts.has_value())
    {
        entry.setProperty ("length", facts->lengthSeconds(), nullptr);
        entry.setProperty ("duration", facts->lengthSeconds(), nullptr);
    }
}
