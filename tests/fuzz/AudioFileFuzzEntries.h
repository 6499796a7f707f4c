#pragma once

// Fuzz entries for audio files that come from outside: the checked audio-file reader (which the
// content library's scanner and the impulse-response loader open files with) and the
// impulse-response loader itself. Each writes the input where such a file would lie and reads it
// the program's way; none may crash, hang or size a buffer from an unchecked header.

#include "ReaderFuzzEntries.h"

#include "core/CheckedAudioFile.h"
#include "effects/ConvolutionProcessor.h"

namespace fervor::fuzz
{
inline juce::File audioInputFile()
{
    return downloadsMediaFolder.getChildFile ("fuzz-input.wav");
}

/** One impulse-response loader for the whole run, like the shared data object. */
inline ConvolutionProcessor& impulseResponseLoader()
{
    persistentSharedData();
    static auto* loader = new ConvolutionProcessor();
    return *loader;
}
} // namespace fervor::fuzz

/** The checked reader opens the file: an opened reader's rate, channels and length are within the
    limits and, for the uncompressed formats, no more audio than the file holds; its first
    seconds read without fault. */
inline bool fuzzAudioFile (const uint8_t* data, size_t size)
{
    fervor::fuzz::initialiseFrameworkOnce();
    const auto file = fervor::fuzz::audioInputFile();

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    const CheckedAudioFile::Limits limits;
    juce::String error;
    const auto reader = CheckedAudioFile::open (file, error, limits);
    bool kept = reader != nullptr || error.isNotEmpty();

    if (reader != nullptr)
    {
        const auto frames = reader->lengthInSamples;
        kept = reader->sampleRate >= limits.minSampleRate && reader->sampleRate <= limits.maxSampleRate
            && reader->numChannels >= 1 && reader->numChannels <= limits.maxChannels
            && frames > 0 && (double) frames <= limits.maxSeconds * reader->sampleRate;

        const auto format = reader->getFormatName();

        if (format.startsWith ("WAV") || format.startsWith ("AIFF"))
            kept = kept && frames * reader->numChannels * ((reader->bitsPerSample + 7) / 8) <= (juce::int64) size;

        const auto toRead = (int) juce::jmin (frames, (juce::int64) 1 << 16);
        juce::AudioBuffer<float> buffer ((int) juce::jmin (reader->numChannels, 2u), toRead);
        reader->read (&buffer, 0, toRead, 0, true, buffer.getNumChannels() > 1);
    }

    file.deleteFile();
    return kept;
}

/** The impulse-response loader takes the file: it is accepted (and becomes the current response)
    or refused with a reason, and the current response stays. */
inline bool fuzzImpulseResponse (const uint8_t* data, size_t size)
{
    const fervor::fuzz::ScopedSilentLog silence;
    auto& loader = fervor::fuzz::impulseResponseLoader();
    const auto file = fervor::fuzz::audioInputFile();

    if (! fervor::fuzz::writeInput (file, data, size))
        return false;

    const auto before = loader.getImpulseResponseFile();
    const bool accepted = loader.loadImpulseResponse (file);
    const bool kept = accepted ? loader.getImpulseResponseFile() == file && loader.getLastLoadError().isEmpty()
                               : loader.getImpulseResponseFile() == before && loader.getLastLoadError().isNotEmpty();
    file.deleteFile();
    return kept;
}
