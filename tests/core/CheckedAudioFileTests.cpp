// Audio files from outside are opened only when their header holds up: a sane rate, plausible
// channels and sample size, a bounded length, and no more audio than the file really holds.

#include <gtest/gtest.h>
#include "core/CheckedAudioFile.h"
#include "support/TestHelpers.h"

namespace
{
// Describes a WAV file whose header may disagree with its content. The cases below initialise it
// by position, so the order of the fields matters; fields left out keep values that make a valid
// file of 100 stereo frames.
struct WavHeader
{
    juce::uint32 rate = 48000;
    juce::uint16 channels = 2;
    juce::uint16 bits = 16;
    juce::uint32 claimedDataBytes = 400;
    juce::uint32 actualDataBytes = 400;
};

juce::MemoryBlock wavBytes (const WavHeader& h)
{
    juce::MemoryOutputStream out;
    // Bits are rounded up to whole bytes: 2 channels of 16 bits take 4 bytes per frame, 40
    // channels take 80.
    const auto blockAlign = (juce::uint16) (h.channels * ((h.bits + 7) / 8));
    out.write ("RIFF", 4);
    // 36 bytes cover the "WAVE" tag, the format chunk and the header of the data chunk. The RIFF
    // size uses the actual byte count, so a false claim sits in the data chunk alone.
    out.writeInt ((int) (36 + h.actualDataBytes));
    out.write ("WAVEfmt ", 8);
    // The format chunk is 16 bytes long, and the 1 that follows marks plain PCM.
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) h.channels);
    out.writeInt ((int) h.rate);
    out.writeInt ((int) (h.rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) h.bits);
    out.write ("data", 4);
    out.writeInt ((int) h.claimedDataBytes);

    for (juce::uint32 i = 0; i < h.actualDataBytes; ++i)
        out.writeByte ((char) (i * 37));

    return out.getMemoryBlock();
}
} // namespace

TEST (CheckedAudioFile, OpensOnlyFilesWhoseHeaderHoldsUp)
{
    // Each bad file must be refused for its own reason, not just refused. The data chunk that is
    // too large claims 192000 bytes, only one second of audio, and is refused for what the file
    // holds. The hour claims 8000 * 3600 bytes with 8 present and must be reported for its
    // duration.
    const struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* reason;   // part of the error, or null when the file opens
    } cases[] = {
        { "a plain stereo file",                 wavBytes ({}),                                            nullptr },
        { "the 52-byte file claiming 8.6 GB",    fervor::test::fixtureBytes ("outside_input/ir_huge_claims.wav"), "sample rate" },
        { "a rate of 4 kHz",                     wavBytes ({ 4000 }),                                      "sample rate" },
        { "a rate of 500 kHz",                   wavBytes ({ 500000 }),                                    "sample rate" },
        { "the highest rate, 384 kHz",           wavBytes ({ 384000 }),                                    nullptr },
        { "a data chunk larger than the file",   wavBytes ({ 48000, 2, 16, 192000, 8 }),                 "more audio than the file holds" },
        { "40 channels",                         wavBytes ({ 48000, 40, 16, 800, 800 }),                   "channels" },
        { "a 33-byte header claiming 24575",     fervor::test::fixtureBytes ("outside_input/wav_many_channels.wav"), "24575 channels" },
        { "an hour of audio in its header",      wavBytes ({ 8000, 1, 8, 8000u * 3600u, 8 }), "seconds of audio" },
        { "no audio",                            wavBytes ({ 48000, 2, 16, 0, 0 }),                        "no audio" },
        { "not audio",                           juce::MemoryBlock ("just some text", 14),                 "not an audio file" },
        { "an empty file",                       juce::MemoryBlock(),                                      "empty" },
    };

    const auto file = juce::File::createTempFile (".wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        // replaceWithData with no bytes deletes the file instead of leaving an empty one, so the
        // empty case creates it explicitly.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::String error;
        const auto reader = CheckedAudioFile::open (file, error);

        if (c.reason == nullptr)
        {
            // An assertion rather than an expectation, because the next lines dereference the
            // reader.
            ASSERT_NE (reader, nullptr) << error;
            EXPECT_GT (reader->lengthInSamples, 0);
            // The cases that open hold 16-bit samples, hence 2 bytes for each. The default file
            // has 100 frames * 2 channels * 2 bytes = 400 bytes of audio in a file of 444.
            EXPECT_LE (reader->lengthInSamples * reader->numChannels * 2, file.getSize());
        }
        else
        {
            EXPECT_EQ (reader, nullptr);
            EXPECT_TRUE (error.contains (c.reason)) << error;
            // The message must also name the file, so that a user can tell which one was refused.
            EXPECT_TRUE (error.contains (file.getFileName())) << error;
        }
    }

    // Removed before the last checks, which use paths that exist on their own.
    file.deleteFile();

    // Not regular files: a folder, and a device that would never end.
    for (const auto& notAFile : { juce::File::getSpecialLocation (juce::File::tempDirectory), juce::File ("/dev/zero") })
    {
        juce::String error;
        EXPECT_EQ (CheckedAudioFile::open (notAFile, error), nullptr);
        EXPECT_TRUE (error.contains ("not a file")) << error;
    }
}
