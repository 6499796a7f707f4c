// The engine alone: the synth and every built-in effect are built at two rates, their parameters
// set as a host sets them, and their output measured (pitch, level, the default patch's sound).

#include "EngineTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
using fervor::test::engine::Processor;

// Two rates far apart, so a pitch or coefficient tied to one fixed rate would show.
const double rates[] = { 44100.0, 96000.0 };

// Pools all channels into one figure. The stretch must lie inside the buffer and must not be
// empty, since the sum is divided by its sample count.
double rmsOf (const juce::AudioBuffer<float>& b, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / (double) (length * b.getNumChannels()));
}

// The small offset turns exact silence into -240 dB instead of minus infinity, so comparisons and
// differences stay finite.
double dB (double gain) { return 20.0 * std::log10 (gain + 1.0e-12); }

/** The fundamental of a steady tone: the lag of the autocorrelation's highest peak within 50 Hz to
    2 kHz, refined between samples. */
double pitchOf (const float* x, int length, double sampleRate)
{
    const int minLag = (int) (sampleRate / 2000.0), maxLag = (int) (sampleRate / 50.0);
    // Every lag is summed over the same n samples, and x[i + lag] at the largest lag, maxLag + 1,
    // ends exactly on the last sample. The length must therefore exceed maxLag + 1.
    const int n = length - maxLag - 1;
    std::vector<double> r ((size_t) maxLag + 2, 0.0);

    // One extra lag at each end, because the peak test and the refinement below read both
    // neighbours.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += (double) x[i] * x[i + lag];
            e0 += (double) x[i] * x[i];
            e1 += (double) x[i + lag] * x[i + lag];
        }
        // Dividing by the energy of both stretches makes the result independent of level, with 1
        // for a perfect repeat. The tiny term gives 0 for silence instead of 0 / 0.
        r[(size_t) lag] = sum / std::sqrt (e0 * e1 + 1.0e-30);
    }

    // The first lag whose peak comes within 5 % of the highest: the period, not a multiple of it.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto v = r[(size_t) lag];
        // A 220 Hz tone at 44.1 kHz peaks near lags 200, 401 and 601; stopping at the first avoids
        // reporting 110 Hz. The neighbour tests reject lags still on the slope of a peak.
        if (v >= 0.95 * best && v >= r[(size_t) lag - 1] && v >= r[(size_t) lag + 1])
        {
            const auto a = r[(size_t) lag - 1], c = r[(size_t) lag + 1];
            // Vertex of the parabola through the three points, in fractions of a lag. Neighbours
            // of 0.90 and 0.96 around a peak of 1.0 give about +0.21, towards the higher side.
            const auto offset = 0.5 * (a - c) / (a - 2.0 * v + c);
            return sampleRate / ((double) lag + offset);
        }
    }
    return 0.0;
}

// Needs an exact match of the displayed name and returns null when there is none, so callers check
// before use.
juce::AudioProcessorParameter* hostParameter (juce::AudioProcessor& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (64) == name)
            return param;
    return nullptr;
}

// The value is normalised, 0 to 1, whatever the parameter's own range. The gesture calls bracket
// the change as a host expects of a user's edit.
void setAsHost (juce::AudioProcessorParameter& param, float value)
{
    param.beginChangeGesture();
    param.setValueNotifyingHost (value);
    param.endChangeGesture();
}

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return m;
}

juce::AudioBuffer<float> sine (double sampleRate, double frequency, float gain, int length)
{
    juce::AudioBuffer<float> b (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = gain * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (EngineSynth, PlaysTheNotesPitchAtEitherRate)
{
    const struct { int note; double hz; } notes[] = { { 57, 220.0 }, { 69, 440.0 }, { 81, 880.0 } };

    for (const auto rate : rates)
        for (const auto& n : notes)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, note " + std::to_string (n.note));
            // A new synth for each note, so no release or effect tail of the previous note
            // disturbs the measurement.
            auto synth = Processor::make ("Fervor Synth", rate);
            const auto out = synth->render (24, noteOn (n.note));
            // Only the second half is measured, which leaves the attack out of both level and
            // pitch.
            const auto from = out.getNumSamples() / 2, length = out.getNumSamples() / 2;

            EXPECT_GT (dB (rmsOf (out, from, length)), -40.0) << "the held note sounds";
            // Half a percent is 2.2 Hz at 440 Hz, far less than a semitone, which is about 6 %.
            EXPECT_NEAR (pitchOf (out.getReadPointer (0, from), length, rate), n.hz, n.hz * 0.005);
        }
}

TEST (EngineSynth, HostVolumeSetsTheLevel)
{
    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        auto synth = Processor::make ("Fervor Synth", rate);
        auto* volume = hostParameter (synth->get(), "Volume");
        ASSERT_NE (volume, nullptr);

        const auto loud = synth->render (16, noteOn (60));
        const auto loudDb = dB (rmsOf (loud, loud.getNumSamples() / 2, loud.getNumSamples() / 2));

        setAsHost (*volume, 0.0f);   // the bottom of the range: -80 dB
        // No note-off was sent, so this continues the note held since the first render, now at the
        // new volume. Measuring the second half gives the change time to settle.
        const auto quiet = synth->render (16);
        const auto quietDb = dB (rmsOf (quiet, quiet.getNumSamples() / 2, quiet.getNumSamples() / 2));

        EXPECT_GT (loudDb, -40.0);
        EXPECT_LT (quietDb, loudDb - 60.0) << "the host's value reaches the voices with no message loop";
    }
}

TEST (EngineEffects, EveryBuiltInEffectBuildsAndRendersAtEitherRate)
{
    // Walks the table itself, so an effect added there is tested without a change here.
    for (const auto* entry = EffectTable::begin(); entry != EffectTable::end(); ++entry)
        for (const auto rate : rates)
        {
            SCOPED_TRACE (juce::String (entry->name) + " at " + juce::String (rate));
            auto effect = Processor::make (entry->name, rate);
            ASSERT_NE (effect, nullptr);

            const auto numBlocks = 16;
            const auto input = sine (rate, 440.0, 0.25f, numBlocks * Processor::blockSize);
            const auto atDefault = effect->render (numBlocks, {}, &input);
            EXPECT_TRUE (allFinite (atDefault));

            // Every host parameter moved, as a host's automation moves them.
            auto& params = effect->get().getParameters();
            // Spreads repeatable settings over the range: 0.31, 0.687, then 1.064 wrapped to
            // 0.064. The same instance renders on, so the changes meet state left by the first
            // render.
            for (int i = 0; i < params.size(); ++i)
                setAsHost (*params[i], std::fmod (0.31f + 0.377f * (float) i, 1.0f));

            const auto moved = effect->render (numBlocks, {}, &input);
            EXPECT_TRUE (allFinite (moved));
            // 64 is 256 times the input's peak, so this catches runaway feedback that is still
            // finite.
            EXPECT_LT (moved.getMagnitude (0, moved.getNumSamples()), 64.0f) << "bounded output";
        }
}

//==============================================================================
namespace
{
constexpr double goldenRate = 48000.0;
constexpr int goldenVoices = 12;
// The cast applies before the division, so this is an integer quotient and any part block at the
// end of the second is dropped.
constexpr int goldenBlocks = (int) goldenRate / Processor::blockSize;   // one second

juce::File goldenFile()
{
    return juce::File (FERVOR_TEST_FIXTURES).getChildFile ("synth/default_patch_12_voices_float.wav");
}
} // namespace

// The default patch as recorded in 32-bit float: twelve held notes for a second stay within -88 dB
// (RMS of the difference against the recording's RMS). FERVOR_WRITE_GOLDEN=1 records it again, on
// purpose only.
TEST (EngineSynth, DefaultPatchSoundsAsRecorded)
{
    auto synth = Processor::make ("Fervor Synth", goldenRate);
    juce::MidiBuffer notes;
    // Notes 48 to 70 in whole tones, all starting on sample 0.
    for (int v = 0; v < goldenVoices; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * v, (juce::uint8) 100), 0);
    const auto rendered = synth->render (goldenBlocks, notes);

    juce::WavAudioFormat wav;

    // The variable's presence alone starts a recording; even a value of 0 does.
    if (std::getenv ("FERVOR_WRITE_GOLDEN") != nullptr)
    {
        // A JUCE file output stream appends to an existing file, so the old recording has to go
        // first.
        goldenFile().deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (goldenFile()),
                                                                              goldenRate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (rendered, 0, rendered.getNumSamples()));
        // Leaves the test here, so a recording run is reported as skipped rather than as a pass
        // against itself.
        GTEST_SKIP() << "recorded " << goldenFile().getFullPathName();
    }

    ASSERT_TRUE (goldenFile().existsAsFile()) << "missing fixture " << goldenFile().getFullPathName();
    // The reader takes over the released stream, and the true argument has it deleted if the
    // format cannot be opened.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (goldenFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << "missing fixture " << goldenFile().getFullPathName();
    juce::AudioBuffer<float> golden ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&golden, 0, golden.getNumSamples(), 0, true, true);
    ASSERT_EQ (golden.getNumChannels(), 2);
    // Both buffers are indexed up to the recording's length below, so a different length must stop
    // the test here.
    ASSERT_EQ (golden.getNumSamples(), rendered.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
    {
        // Each channel is judged by itself, so a good one cannot average out an error in the
        // other.
        double signal = 0.0, error = 0.0;
        for (int i = 0; i < golden.getNumSamples(); ++i)
        {
            const auto g = (double) golden.getSample (ch, i), r = (double) rendered.getSample (ch, i);
            signal += g * g;
            error += (r - g) * (r - g);
        }

        ASSERT_GT (signal / golden.getNumSamples(), 1.0e-4) << "the recording is near silent";
        // Both sums are of squares, hence 10 and not 20. The limit of -88 dB allows a difference
        // of about 0.00004 of the signal's RMS, and the tiny term keeps the logarithm finite when
        // the two are identical.
        const auto differenceDb = 10.0 * std::log10 ((error + 1.0e-30) / signal);
        RecordProperty ("difference_db_channel_" + std::to_string (ch), std::to_string (differenceDb));
        EXPECT_LT (differenceDb, -88.0) << "channel " << ch;
    }
}
