#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Opens audio files that come from outside (impulse responses, the content library's files,
    downloads) so that nothing is sized from a header before the header is checked: the file must
    be a regular file, its rate sane, its channel count and sample size plausible, its length
    within a bound, and (for the uncompressed formats, whose length comes straight from the
    header) its claimed audio no larger than the file really is. Any thread. */
namespace CheckedAudioFile
{
struct Limits
{
    double minSampleRate = 8000.0;
    double maxSampleRate = 384000.0;
    unsigned int maxChannels = 32;
    double maxSeconds = 30.0 * 60.0;   ///< longest audio a file may claim
};

/** A reader for the file, or null with the reason in error (a sentence naming the file). The
    reader's sampleRate, numChannels and lengthInSamples have been checked against the limits. */
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error,
                                               const Limits& limits = {});

/** The same with a format manager of the caller's (open uses one with the basic formats). */
std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormatManager& formats, const juce::File& file,
                                               juce::String& error, const Limits& limits = {});
} // namespace CheckedAudioFile
