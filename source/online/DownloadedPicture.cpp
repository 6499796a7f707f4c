#include "online/DownloadedPicture.h"

namespace DownloadedPicture
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* p)    { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
int bigEndian16 (const juce::uint8* p)             { return (p[0] << 8) | p[1]; }

std::optional<Size> sizeOf (juce::int64 width, juce::int64 height)
{
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;

    return Size { (int) width, (int) height };
}

std::optional<Size> pngSize (const juce::uint8* d, size_t n)
{
    // Signature, then the first chunk: IHDR with width and height.
    if (n < 24 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return std::nullopt;

    return sizeOf (bigEndian32 (d + 16), bigEndian32 (d + 20));
}

std::optional<Size> jpegSize (const juce::uint8* d, size_t n)
{
    // Markers after the start of image, each with a 16-bit length, up to a start of frame.
    size_t pos = 2;

    while (pos + 4 <= n)
    {
        if (d[pos] != 0xff)
            return std::nullopt;

        const auto marker = d[pos + 1];

        if (marker == 0xff)   // fill byte
        {
            ++pos;
            continue;
        }

        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            pos += 2;
            continue;
        }

        if (marker == 0xd9 || marker == 0xda)   // end of image, start of scan: no frame seen
            return std::nullopt;

        const auto length = (size_t) bigEndian16 (d + pos + 2);

        if (length < 2)
            return std::nullopt;

        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (isFrame)
        {
            if (length < 7 || pos + 9 > n)
                return std::nullopt;

            return sizeOf (bigEndian16 (d + pos + 7), bigEndian16 (d + pos + 5));
        }

        pos += 2 + length;
    }

    return std::nullopt;
}

juce::String sizeText (juce::int64 bytes)
{
    return juce::String (bytes / (1024 * 1024)) + " MB";
}
} // namespace

std::optional<Size> readSize (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return std::nullopt;

    const auto* d = static_cast<const juce::uint8*> (data);

    if (numBytes >= 8 && std::memcmp (d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return pngSize (d, numBytes);

    if (numBytes >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff)
        return jpegSize (d, numBytes);

    return std::nullopt;
}

juce::Image decode (const juce::File& file, juce::String& error)
{
    error.clear();
    const auto name = file.getFileName();

    if (! file.existsAsFile())
    {
        error = "The picture \"" + name + "\" is missing.";
        return {};
    }

    if (file.getSize() > maxFileBytes)
    {
        error = "The picture \"" + name + "\" is larger than the " + sizeText (maxFileBytes) + " allowed.";
        return {};
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        error = "The picture \"" + name + "\" could not be read.";
        return {};
    }

    const auto size = readSize (bytes.getData(), bytes.getSize());

    if (! size.has_value())
    {
        error = "\"" + name + "\" is not a PNG or JPEG picture.";
        return {};
    }

    if ((juce::int64) size->width * size->height > maxPixels)
    {
        error = "The picture \"" + name + "\" is " + juce::String (size->width) + " x " + juce::String (size->height)
              + " pixels; pictures of up to " + juce::String (maxPixels) + " pixels are shown.";
        return {};
    }

    auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());

    // The decoder must have read the size the header named, or the header lied.
    if (! image.isValid() || image.getWidth() != size->width || image.getHeight() != size->height)
    {
        error = "The picture \"" + name + "\" is broken.";
        return {};
    }

    return image;
}
} // namespace DownloadedPicture
