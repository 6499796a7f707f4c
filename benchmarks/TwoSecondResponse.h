/*
 * Gives a benchmark the same decaying noise on disk in each run, since the generator's seed is
 * fixed. The constructor writes the whole file, so its path can be read at once, but only while
 * the object lives.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <random>

namespace bench
{
inline constexpr double responseRate = 48000.0;

/** A temporary WAV file of two seconds of decaying stereo noise; deleted with the object. */
struct TwoSecondResponse
{
    TwoSecondResponse()
    {
        juce::AudioBuffer<float> response (2, (int) responseRate * 2);
        std::mt19937 generator (3);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        // The envelope is exp(-3t): about 0.05 after one second and 0.0025 at the end.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < response.getNumSamples(); ++i)
                response.setSample (ch, i, uniform (generator) * std::exp (-3.0f * (float) i / (float) responseRate));

        juce::WavAudioFormat wav;
        // The writer owns the stream and closes it when the constructor returns.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), responseRate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }

    ~TwoSecondResponse() { file.deleteFile(); }

    juce::File file = juce::File::createTempFile ("wav");
};
} // namespace bench
