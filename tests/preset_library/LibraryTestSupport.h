#pragma once

// What the content library's tests share: a fixture that starts each test with an empty data root
// and the shared data object alive (its settings hold the web service's address), starts and
// stops a library on demand and records the transient messages; and a writer of silent WAV files
// of a given length.

#include <gtest/gtest.h>

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "preset_library/LibraryManager.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <memory>

namespace fervor::test
{
/** Writes a silent mono 16-bit WAV file of that many seconds (rounded to whole samples). */
inline void writeWav (const juce::File& file, double seconds, double sampleRate = 8000.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();   // owned by the writer

    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();
    const auto total = (juce::int64) std::llround (seconds * sampleRate);

    for (juce::int64 done = 0; done < total;)
    {
        const auto n = (int) juce::jmin<juce::int64> (silence.getNumSamples(), total - done);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, n));
        done += n;
    }
}

/** The transient messages shown while it lives (the message window is replaced by a recorder). */
struct MessageRecorder
{
    MessageRecorder()
    {
        previous = messageWindowMaker.get();
        messages().clear();
        messageWindowMaker.install ([] (const juce::String& text) { messages().add (text); });
    }

    ~MessageRecorder()   { messageWindowMaker.install (previous); }

    static juce::StringArray& messages()
    {
        static juce::StringArray shown;
        return shown;
    }

    void (*previous) (const juce::String&) = nullptr;
};

class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userDataFolder.deleteRecursively();
        shared = getSharedData();
        setBaseAddress ({});
    }

    void TearDown() override
    {
        library.reset();
        setBaseAddress ({});
        shared.reset();
    }

    void setBaseAddress (const juce::String& address)
    {
        shared->getSettings().setValue (SettingsKeys::apiBaseAddress, address);
    }

    /** Starts a library and waits until its files are read and its first scan has ended. */
    LibraryManager& startLibrary()
    {
        library = std::make_unique<LibraryManager>();
        EXPECT_TRUE (library->waitForLibraryFiles (20000));
        EXPECT_TRUE (library->waitForScan (60000));
        EXPECT_TRUE (drainMessageQueue());
        return *library;
    }

    /** Stops the library, which writes its files. */
    void stopLibrary()   { library.reset(); }

    /** Scans the folder (with the default ones) and waits for the scan to end. */
    void scan (const juce::File& folder)
    {
        library->addScanDirectory (folder);
        ASSERT_TRUE (library->waitForScan (60000));
    }

    static juce::File scanFolder()   { return userDataFolder.getChildFile ("Samples").getChildFile ("Downloads"); }

    /** The library file's tree as the checked reader reads it (invalid when it cannot). */
    static juce::ValueTree readFile (LibraryFiles::Name name)
    {
        return LibraryFiles::read (LibraryFiles::fileOf (name), LibraryFiles::treeTypeOf (name)).tree;
    }

    static juce::ValueTree entryFor (const juce::ValueTree& tree, const juce::File& file)
    {
        return tree.getChildWithProperty ("path", file.getFullPathName());
    }

    std::shared_ptr<MySharedData> shared;
    std::unique_ptr<LibraryManager> library;
};
} // namespace fervor::test
