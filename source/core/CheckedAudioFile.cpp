#include "core/CheckedAudioFile.h"

#include <cmath>
#include <sys/stat.h>

namespace
{
/** The file's real size, or -1 when it is not a regular file (a folder, a device or a pipe,
    whose reading could block or never end). */
juce::int64 regularFileSize (const juce::File& file)
{
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0
        || ! S_ISREG (info.st_mode))
        return -1;

    return (juce::int64) info.st_size;
}

/** The channel count a WAV file's format chunk names, or -1 when the file is no WAV file or its
    format chunk is not among its first chunks. Read before the framework's reader sees the file:
    that reader builds a channel layout of every claimed channel first, and past a few dozen
    channels it makes speaker kinds that do not exist. */
int wavChannelCount (const juce::File& file)
{
    juce::FileInputStream in (file);
    char id[4] = {};

    if (! in.openedOk() || in.read (id, 4) != 4)
        return -1;

    const juce::String riff (id, 4);

    if (riff != "RIFF" && riff != "RF64" && riff != "BW64")
        return -1;

    in.skipNextBytes (4);

    if (in.read (id, 4) != 4 || juce::String (id, 4) != "WAVE")
        return -1;

    for (int chunk = 0; chunk < 64 && in.read (id, 4) == 4; ++chunk)
    {
        const auto length = (juce::int64) (juce::uint32) in.readInt();

        if (juce::String (id, 4) == "fmt ")
        {
            if (length < 4)
                return -1;

            in.skipNextBytes (2);
            const auto channels = (int) (juce::uint16) in.readShort();
            return in.isExhausted() ? -1 : channels;
        }

        if (! in.setPosition (in.getPosition() + length + (length & 1)))
            return -1;
    }

    return -1;
}

/** Formats whose length is the header's data size divided by the frame size. */
bool lengthComesFromTheHeader (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name.startsWithIgnoreCase ("WAV") || name.startsWithIgnoreCase ("AIFF");
}
} // namespace

namespace CheckedAudioFile
{
std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error, const Limits& limits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return open (formats, file, error, limits);
}

std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormatManager& formats, const juce::File& file,
                                               juce::String& error, const Limits& limits)
{
    const auto name = "\"" + file.getFileName() + "\"";
    const auto size = regularFileSize (file);

    if (size < 0)
    {
        error = name + " is missing or is not a file.";
        return nullptr;
    }

    if (size == 0)
    {
        error = name + " is empty.";
        return nullptr;
    }

    if (const auto claimed = wavChannelCount (file); claimed > (int) limits.maxChannels)
    {
        error = name + " claims " + juce::String (claimed) + " channels.";
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = name + " is not an audio file that can be read.";
        return nullptr;
    }

    const auto rate = reader->sampleRate;

    if (! std::isfinite (rate) || rate < limits.minSampleRate || rate > limits.maxSampleRate)
    {
        error = name + " claims a sample rate of " + juce::String (rate, 0) + " Hz, outside "
              + juce::String (limits.minSampleRate, 0) + " to " + juce::String (limits.maxSampleRate, 0) + " Hz.";
        return nullptr;
    }

    if (reader->numChannels < 1 || reader->numChannels > limits.maxChannels)
    {
        error = name + " claims " + juce::String (reader->numChannels) + " channels.";
        return nullptr;
    }

    if (reader->bitsPerSample < 1 || reader->bitsPerSample > 64)
    {
        error = name + " claims " + juce::String (reader->bitsPerSample) + " bits per sample.";
        return nullptr;
    }

    const auto frames = reader->lengthInSamples;

    if (frames <= 0)
    {
        error = name + " holds no audio.";
        return nullptr;
    }

    if ((double) frames > limits.maxSeconds * rate)
    {
        error = name + " claims " + juce::String ((double) frames / rate, 0) + " seconds of audio, more than "
              + juce::String (limits.maxSeconds, 0) + ".";
        return nullptr;
    }

    if (lengthComesFromTheHeader (*reader))
    {
        const auto bytesPerFrame = (juce::int64) reader->numChannels * (((juce::int64) reader->bitsPerSample + 7) / 8);

        if (frames > size / bytesPerFrame)
        {
            error = name + " claims more audio than the file holds (" + juce::String (frames * bytesPerFrame)
                  + " bytes in a file of " + juce::String (size) + ").";
            return nullptr;
        }
    }

    return reader;
}
} // namespace CheckedAudioFile
