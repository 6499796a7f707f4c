// The sound of the default patch, kept as a recording: twelve held notes for two seconds must stay
// within -60 dB (RMS of the difference against the recording's RMS) whatever is done to make the
// render path faster. 16 bits keep the recording's own error near -90 dB. Set FERVOR_WRITE_GOLDEN=1 to record the fixture again, on purpose only.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "SynthRender.h"
#include "../support/ProcessorWaits.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numVoices = 12;
// Integer division drops the half block: 96000 / 512 gives 187 blocks, or 95744 samples. Changing
// the rate, block size or count changes the length and calls for a new recording.
constexpr int numBlocks = (int) (2.0 * sampleRate) / blockSize;

juce::File goldenFile()
{
    return juce::File (FERVOR_TEST_FIXTURES).getChildFile ("synth/default_patch_12_voices.wav");
}

juce::AudioBuffer<float> renderDefaultPatch()
{
    // Declared before the synth, so it is destroyed after it; the synth holds a pointer to its
    // play head.
    auto shared = getSharedData();
    auto synth = std::make_unique<FervorSynthAP>();
    synth->loadDefaultPreset = false;
    synth->setPlayHead (&shared->getPlayHead());
    synth->prepareToPlay (sampleRate, blockSize);
    // The notes must not start while the synth is still busy after preparing, or the render could
    // differ from run to run. EXPECT is used since ASSERT cannot return from a function with a
    // result.
    EXPECT_TRUE (fervor::test::waitUntilIdle (*synth));

    juce::MidiBuffer notes;
    // Notes 48, 50 up to 70 all start at sample 0, and no note-off is sent, so they sound to the
    // end.
    for (int v = 0; v < numVoices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> left, right;
    fervor::test::renderSynthBlocks (*synth, block, numBlocks, notes, left, &right);

    juce::AudioBuffer<float> out (2, (int) left.size());
    out.copyFrom (0, 0, left.data(), (int) left.size());
    out.copyFrom (1, 0, right.data(), (int) right.size());
    return out;
}

void writeGolden (const juce::AudioBuffer<float>& audio)
{
    auto file = goldenFile();
    // A JUCE FileOutputStream appends to an existing file, so the old recording has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file),
                                                                          sampleRate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readGolden()
{
    juce::WavAudioFormat wav;
    // The stream passes to the reader; the true argument has it deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (goldenFile().createInputStream().release(), true));
    // The empty buffer has no channels, which the channel check in the test reports as a missing
    // fixture.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace

TEST (GoldenRender, DefaultPatchSoundsAsRecorded)
{
    const auto rendered = renderDefaultPatch();

    // Only the presence of the variable counts, so even a value of 0 records. The test then skips,
    // since comparing a render with itself would prove nothing.
    if (std::getenv ("FERVOR_WRITE_GOLDEN") != nullptr)
    {
        writeGolden (rendered);
        GTEST_SKIP() << "recorded " << goldenFile().getFullPathName();
    }

    const auto golden = readGolden();
    ASSERT_EQ (golden.getNumChannels(), 2) << "missing fixture " << goldenFile().getFullPathName();
    // The loop below indexes both buffers by the length of the recording, so the lengths must
    // match first.
    ASSERT_EQ (golden.getNumSamples(), rendered.getNumSamples());

    // Each channel is judged alone, so an error in one cannot be averaged away by the other.
    for (int ch = 0; ch < 2; ++ch)
    {
        double signal = 0.0, error = 0.0;
        const auto* g = golden.getReadPointer (ch);
        const auto* r = rendered.getReadPointer (ch);

        for (int i = 0; i < golden.getNumSamples(); ++i)
        {
            signal += (double) g[i] * g[i];
            error += (double) (r[i] - g[i]) * (r[i] - g[i]);
        }

        // A mean square of 1e-4 is an RMS of 0.01, or -40 dB. This also rules out dividing by zero
        // below.
        ASSERT_GT (signal / golden.getNumSamples(), 1.0e-4) << "the recording is near silent";
        // These are energies, hence the factor 10: -60 dB means a difference with a thousandth of
        // the recording's RMS. The 1e-30 keeps the logarithm finite when both are identical.
        const auto differenceDb = 10.0 * std::log10 ((error + 1.0e-30) / signal);
        RecordProperty ("difference_db_channel_" + std::to_string (ch), std::to_string (differenceDb));
        std::printf ("channel %d differs from the recording by %.1f dB\n", ch, differenceDb);
        EXPECT_LT (differenceDb, -60.0) << "channel " << ch;
    }
}
