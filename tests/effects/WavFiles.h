#pragma once

// Impulse-response files for the convolution tests: sparse responses written as 32-bit float WAVs.

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace fervor::test
{
/** Writes a 32-bit float WAV of the given channels at the given rate. */
inline void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate = 48000.0)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());

    for (size_t ch = 0; ch < channels.size(); ++ch)
        if (! channels[ch].empty())
            buffer.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                           (unsigned int) channels.size(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A response of the given length, silent but for the taps (position, level). */
inline std::vector<float> impulse (int length, std::initializer_list<std::pair<int, float>> taps)
{
    std::vector<float> h ((size_t) length, 0.0f);

    for (const auto& [position, level] : taps)
        h[(size_t) position] = level;

    return h;
}
} // namespace fervor::test
