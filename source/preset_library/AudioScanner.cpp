/*
 * Walks a list of folders for audio files, measures what it finds and hands the results to the
 * library manager in one batch. The thread's run goes from collectFiles through measure to
 * fileScannedAudio, with a wait for the restored trees before that last step. The stop flag is
 * polled along the way, and a scan stopped while measuring files nothing.
 */
#include "preset_library/AudioScanner.h"

#include "core/CheckedAudioFile.h"
#include "core/SafeDirectory.h"
#include "preset_library/LibraryManager.h"

juce::int64 AudioFileFacts::wholeSeconds() const noexcept
{
    // The quotient is cut, not rounded: at 44100 Hz, 2645999 samples give 59 and 2646000 give 60.
    // A rate of zero gives 0.
    return sampleRate > 0.0 ? (juce::int64) ((double) lengthInSamples / sampleRate) : 0;
}

double AudioFileFacts::lengthSeconds() const noexcept
{
    // A float holds whole counts exactly only up to 16777216, so 16777217 samples are divided as
    // 16777216.
    return sampleRate > 0.0 ? (double) (float) lengthInSamples / sampleRate : 0.0;
}

//==============================================================================
AudioScanner::AudioScanner (LibraryManager& m, const juce::StringArray& folderList)
    : juce::Thread ("Audio Scanner"),
      manager (m),
      folders (folderList)
{
}

AudioScanner::~AudioScanner()
{
    // Waits without a time limit, because run uses the members of this object and the manager
    // until it returns.
    stopThread (-1);
}

void AudioScanner::run()
{
    const auto shouldStop = [this] { return threadShouldExit(); };
    const auto files = collectFiles (manager.formatManager, folders, shouldStop);

    juce::Array<AudioFileFacts> measured;
    measured.ensureStorageAllocated (files.size());

    for (const auto& file : files)
    {
        if (threadShouldExit())
            return;

        if (auto facts = measure (manager.formatManager, file))
            measured.add (*facts);
    }

    // The restored trees come first: entries filed now land in them and are not overwritten.
    while (! manager.waitForLibraryFiles (50))
        if (threadShouldExit())
            return;

    manager.fileScannedAudio (measured, shouldStop);
}

juce::Array<juce::File> AudioScanner::collectFiles (const juce::AudioFormatManager& formats, const juce::StringArray& folderList,
                                                    const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> found;

    for (const auto& path : folderList)
    {
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
            continue;

        const bool completed = SafeDirectory::forEachChild (juce::File (path), SafeDirectory::files, true, "*", [&] (const juce::File& file)
        {
            if (shouldStop())
                return false;

            // Only the direct parent folder is compared, so files deeper inside the skipped folder
            // are still found. The suffix test is case-sensitive: "kick_p.wav" is passed over,
            // "kick_P.wav" is kept.
            if (formats.findFormatForFileExtension (file.getFileExtension()) != nullptr
                && file.getParentDirectory().getFileName() != LibraryManager::skippedProductFolderName
                && ! file.getFileNameWithoutExtension().endsWith ("_p"))
                found.add (file);

            return true;
        });

        if (! completed)
            break;
    }

    return found;
}

std::optional<AudioFileFacts> AudioScanner::measure (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto reader = openAudioFile (formats, file);

    // The negated comparison refuses a NaN rate as well as zero and negative ones.
    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        return std::nullopt;

    AudioFileFacts facts;
    facts.file = file;
    facts.lengthInSamples = reader->lengthInSamples;
    facts.sampleRate = reader->sampleRate;
    return facts;
}

std::unique_ptr<juce::AudioFormatReader> AudioScanner::openAudioFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::String error;   // a file that fails the checks is simply not filed
    return CheckedAudioFile::open (formats, file, error);
}
