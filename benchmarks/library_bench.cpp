// The content library: scanning a folder of 1,000 short WAV files (listing, opening each once,
// filing them into "Samples"), and reading library files that hold 10,000 entries in all (the
// checked reader plus the merge into the live trees, as the "Library Reader" thread does).
// Run with a scratch home folder: the library's data root lies below it.
//   HOME=$(mktemp -d) build/rel/benchmarks/fervor_bench --benchmark_filter=BM_Library

#include <benchmark/benchmark.h>

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "preset_library/LibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Parent of both benchmarks' files. It lies in the temp directory rather than the home folder, so
// the WAV files can be reused by a later run with a different scratch home.
juce::File benchFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fervor-library-bench");
}

/** A thousand half-second 44.1 kHz mono WAV files, made once. */
juce::File thousandWavs()
{
    const auto folder = benchFolder().getChildFile ("wavs");

    // Only the count is checked: a set cut short at, say, 400 files is deleted and made afresh,
    // while a full set is reused whatever it contains. After changing the audio written below,
    // remove the folder by hand.
    if (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav") == 1000)
        return folder;

    folder.deleteRecursively();
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> noise (1, 22050);
    // The fixed seed gives the same noise whenever the files are made; the scaling below maps 0..1
    // to -0.25..0.25.
    juce::Random random (1);

    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() * 0.5f - 0.25f);

    for (int i = 0; i < 1000; ++i)
    {
        const auto file = folder.getChildFile ("clip " + juce::String (i).paddedLeft ('0', 4) + ".wav");
        // The writer takes over the stream, and its destruction at the end of each pass completes
        // the WAV header and closes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    }

    return folder;
}

void BM_LibraryScanThousandWavs (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = thousandWavs();
    auto shared = getSharedData();

    {
        LibraryManager library;
        // Start-up loading and scanning are waited for here, ahead of the loop, to keep them out
        // of the measured time.
        library.waitForLibraryFiles (10000);
        library.waitForScan (60000);

        for (auto _ : state)
        {
            library.addScanDirectory (folder);
            // The wait belongs to the measurement: without it an iteration would time only the
            // request. All iterations share one library, so those after the first hand it a folder
            // it has already been given.
            library.waitForScan (600000);
        }

        const juce::ScopedLock sl (library.lock);
        state.counters["entries"] = library.samples.getNumChildren();
    }

    // The inner block has ended by now, so the manager is destroyed before its data folder is
    // deleted, and the next run starts without these entries.
    libraryFolder.deleteRecursively();
}

void BM_LibraryReadTenThousandEntries (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = benchFolder().getChildFile ("files");
    folder.createDirectory();

    // 7,000 samples, 2,000 tracks, 800 presets and 200 packs, with the properties they carry.
    auto entries = [] (const char* type, const char* childType, int count)
    {
        juce::ValueTree tree (type);
        // The root's UID lies above those of its entries, which run from 10000 to at most 10000 +
        // 6999 = 16999.
        tree.setProperty ("UID", 20000, nullptr);

        for (int i = 0; i < count; ++i)
        {
            // Entries are spread over 50 folder names: number 123 becomes "file 123.wav" in
            // "Folder 23".
            const auto path = "/home/someone/Music/Samples/Folder " + juce::String (i % 50) + "/file " + juce::String (i) + ".wav";
            juce::ValueTree entry (childType);
            entry.setProperty ("title", "file " + juce::String (i), nullptr)
                 .setProperty ("filename", "file " + juce::String (i), nullptr)
                 .setProperty ("path", path, nullptr)
                 .setProperty ("source", path, nullptr)
                 .setProperty ("originalFile", path, nullptr)
                 .setProperty ("name", "file " + juce::String (i), nullptr)
                 .setProperty ("artist", "Folder " + juce::String (i % 50), nullptr)
                 .setProperty ("length", 1.25 + i, nullptr)
                 .setProperty ("duration", 1.25 + i, nullptr)
                 .setProperty ("UID", 10000 + i, nullptr);
            tree.appendChild (entry, nullptr);
        }

        return tree;
    };

    const juce::ValueTree trees[] = { entries ("Samples", "Sample", 7000), entries ("Tracks", "Track", 2000),
                                      entries ("Presets", "Preset", 800), entries ("Packs", "pack", 200) };

    for (const auto& tree : trees)
        LibraryFiles::write (folder.getChildFile (tree.getType().toString()), tree);

    for (auto _ : state)
    {
        // A new root for each iteration makes every merge start from empty trees; a kept one would
        // have later iterations replace full trees instead.
        juce::ValueTree root ("Library");

        for (const auto& tree : trees)
        {
            // The tree type serves as both file name and expected root type, matching how the
            // files were written above.
            const auto contents = LibraryFiles::read (folder.getChildFile (tree.getType().toString()), tree.getType());
            LibraryFiles::replaceContents (root.getOrCreateChildWithName (tree.getType(), nullptr), contents.tree);
        }

        benchmark::DoNotOptimize (root);
    }

    // Removes only this benchmark's files; the WAV folder beside it stays for reuse.
    folder.deleteRecursively();
}
} // namespace

// Wall-clock time is used because processor time of the benchmark's own thread would miss work
// done while it waits.
BENCHMARK (BM_LibraryScanThousandWavs)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LibraryReadTenThousandEntries)->Unit (benchmark::kMillisecond)->UseRealTime();
