// Pictures from outside read back as they were written: the colours of a PNG and of a JPEG (our
// own reader of the JPEG library), and the reasons given for what is refused.

#include <gtest/gtest.h>

#include "online/DownloadedPicture.h"

#include <zlib.h>

#include <cstring>

namespace
{
/** 60 x 20 in three bands: red, green, blue. */
juce::Image bands()
{
    juce::Image picture (juce::Image::RGB, 60, 20, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 20, 20);
    g.setColour (juce::Colours::lime);
    g.fillRect (20, 0, 20, 20);
    g.setColour (juce::Colours::blue);
    g.fillRect (40, 0, 20, 20);
    return picture;
}

// Encodes the picture in memory with the given format, so a test can decode the bytes again or
// alter them first.
juce::MemoryBlock written (juce::ImageFileFormat& format, const juce::Image& picture)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    format.writeImageToStream (picture, out);
    // The stream grows its block ahead of need, and flushing trims it to what was written. Without
    // this, getSize() could count spare bytes after the picture's end, and cutting 30 bytes off
    // might remove only those.
    out.flush();
    return bytes;
}
} // namespace

TEST (DownloadedPicture, PngAndJpegReadBackInTheirColours)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // JPEG is lossy; a high quality keeps the error small enough for one tolerance of 12 per
    // channel to serve both formats.
    jpeg.setQuality (0.95f);

    for (auto* format : { static_cast<juce::ImageFileFormat*> (&png), static_cast<juce::ImageFileFormat*> (&jpeg) })
    {
        SCOPED_TRACE (format->getFormatName());
        const auto bytes = written (*format, bands());
        juce::String error;
        const auto picture = DownloadedPicture::decode (bytes.getData(), bytes.getSize(), "bands", error);

        ASSERT_TRUE (picture.isValid()) << error;
        EXPECT_TRUE (error.isEmpty());
        ASSERT_EQ (picture.getWidth(), 60);
        ASSERT_EQ (picture.getHeight(), 20);

        const juce::Colour expected[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };

        for (int band = 0; band < 3; ++band)
        {
            // Samples the middle of each band, at x = 10, 30 and 50, away from the edges where
            // JPEG mixes neighbouring colours.
            const auto seen = picture.getPixelAt (band * 20 + 10, 10);
            EXPECT_NEAR (seen.getRed(), expected[band].getRed(), 12) << "band " << band;
            EXPECT_NEAR (seen.getGreen(), expected[band].getGreen(), 12) << "band " << band;
            EXPECT_NEAR (seen.getBlue(), expected[band].getBlue(), 12) << "band " << band;
        }
    }
}

TEST (DownloadedPicture, RefusalsSayWhy)
{
    juce::String error;
    const juce::MemoryBlock text ("not a picture", 13);
    EXPECT_FALSE (DownloadedPicture::decode (text.getData(), text.getSize(), "notes.png", error).isValid());
    EXPECT_EQ (error, "\"notes.png\" is not a PNG or JPEG picture.");

    // A header naming 5000 x 5000 pixels (its checksum right) is refused before anything is decoded.
    juce::PNGImageFormat png;
    auto bytes = written (png, juce::Image (juce::Image::RGB, 1, 1, true));
    auto* d = static_cast<juce::uint8*> (bytes.getData());
    // 5000 is 0x1388, and PNG stores its numbers with the high byte first.
    const juce::uint8 side[] = { 0, 0, 0x13, 0x88 };
    // The 8-byte signature and the header chunk's length and type, 4 bytes each, put the width at
    // offset 16 and the height at 20.
    std::memcpy (d + 16, side, 4);
    std::memcpy (d + 20, side, 4);
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, which puts the stored value at 29.
    const auto crc = (juce::uint32) crc32 (0, d + 12, 17);
    const juce::uint8 crcBytes[] = { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8), (juce::uint8) crc };
    std::memcpy (d + 29, crcBytes, 4);

    EXPECT_FALSE (DownloadedPicture::decode (bytes.getData(), bytes.getSize(), "huge.png", error).isValid());
    EXPECT_TRUE (error.startsWith ("The picture \"huge.png\" is 5000 x 5000 pixels")) << error;

    // A PNG cut short is broken.
    auto cut = written (png, bands());
    // The closing IEND chunk takes 12 bytes, so a cut of 30 also removes 18 bytes before it, while
    // the header at the front stays whole.
    cut.setSize (cut.getSize() - 30);
    EXPECT_FALSE (DownloadedPicture::decode (cut.getData(), cut.getSize(), "cut.png", error).isValid());
    EXPECT_EQ (error, "The picture \"cut.png\" is broken.");
}
