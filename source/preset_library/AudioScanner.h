#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

/** What one look into an audio file found: enough to file it without opening it again. */
struct AudioFileFacts
{
    juce::File file;
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;

    /** Whole seconds (the sample count divided by the rate, cut): below 60 a Sample. */
    juce::int64 wholeSeconds() const noexcept;

    /** The "length" and "duration" of the entry: the sample count as a 32-bit float, divided by
        the rate. */
    double lengthSeconds() const noexcept;
};

/** The "Audio Scanner" thread: files every audio file of its folders (and their sub-folders)
    into the library. It lists the files and opens each once to measure it without holding the
    library lock, waits until the library files have been read, and then files the measured
    files under the lock in one short pass. Files lying directly in the skipped product's folder
    and store previews ("..._p") are passed over. */
class AudioScanner : public juce::Thread
{
public:
    AudioScanner (LibraryManager& manager, const juce::StringArray& folders);
    ~AudioScanner() override;

    void run() override;

    /** The audio files of the folders, in order, that a scan files; stops (returning what it has)
        when shouldStop says so. */
    static juce::Array<juce::File> collectFiles (const juce::AudioFormatManager& formats, const juce::StringArray& folders,
                                                 const std::function<bool()>& shouldStop);

    /** Opens the file once and measures it; nothing when no registered format opens it. */
    static std::optional<AudioFileFacts> measure (juce::AudioFormatManager& formats, const juce::File& file);

private:
    /** Every audio file that the library looks into is opened here. */
    static std::unique_ptr<juce::AudioFormatReader> openAudioFile (juce::AudioFormatManager& formats, const juce::File& file);

    LibraryManager& manager;
    const juce::StringArray folders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioScanner)
};
