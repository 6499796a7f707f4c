/*
 * Vets picture files before they reach the image decoders. loadCheckedPicture() reads the file
 * into memory, tells PNG from other formats by content and sends a PNG through isIntactPng(),
 * which walks the chunks, gathers the compressed data and inflates it as a trial. Other formats go
 * to the decoder without that walk.
 */
#include "online/windows/PictureCheck.h"

#include <zlib.h>

namespace
{
constexpr size_t maximumPictureBytes = 32 * 1024 * 1024;

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    // Widened before shifting, since a top byte of 0x80 or more would overflow a signed int. The
    // bytes 0, 0, 0, 13 give 13.
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}
} // namespace

bool isIntactPng (const void* data, size_t size)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size < sizeof (signature) || memcmp (bytes, signature, sizeof (signature)) != 0)
        return false;

    size_t position = sizeof (signature);
    bool first = true, ended = false;
    juce::MemoryBlock compressed;

    while (! ended)
    {
        // A chunk takes 12 bytes besides its data: length, type and checksum, four each. position
        // never passes size, so the subtraction can't wrap.
        if (size - position < 12)
            return false;

        const auto length = (size_t) bigEndian32 (bytes + position);
        const auto* type = bytes + position + 4;

        if (length > 0x7fffffffu || size - position - 12 < length)
            return false;

        // The checksum covers type and data but not the length field, hence length + 4.
        const auto crc = (juce::uint32) crc32 (0, type, (uInt) (length + 4));

        if (crc != bigEndian32 (type + 4 + length))
            return false;

        const bool header = memcmp (type, "IHDR", 4) == 0;

        // IHDR must come first and can't come again. With its 13 bytes of data it moves position
        // from 8 to 33.
        if (first != header || (header && length != 13))
            return false;

        // The IDAT chunks are slices of one zlib stream, so they are joined before inflating.
        if (memcmp (type, "IDAT", 4) == 0)
            compressed.append (type + 4, length);

        ended = memcmp (type, "IEND", 4) == 0;
        first = false;
        position += length + 12;
    }

    if (compressed.isEmpty())
        return false;

    // The picture data must inflate whole (zlib checks its own checksum at the end).
    z_stream stream {};

    if (inflateInit (&stream) != Z_OK)
        return false;

    stream.next_in = static_cast<Bytef*> (compressed.getData());
    stream.avail_in = (uInt) compressed.getSize();

    juce::HeapBlock<Bytef> buffer (65536);
    int result = Z_OK;

    while (result == Z_OK)
    {
        // The output is thrown away, so one buffer serves each round; just the final result
        // counts. Truncated input ends in Z_BUF_ERROR, not Z_STREAM_END.
        stream.next_out = buffer.get();
        stream.avail_out = 65536;
        result = inflate (&stream, Z_NO_FLUSH);

        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }

    inflateEnd (&stream);
    return result == Z_STREAM_END;
}

juce::Image loadCheckedPicture (const juce::File& file)
{
    // Sizes of zero or less are refused before the cast to an unsigned type.
    if (! file.existsAsFile() || file.getSize() <= 0 || (size_t) file.getSize() > maximumPictureBytes)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    juce::MemoryInputStream in (data, false);
    juce::PNGImageFormat png;

    if (png.canUnderstand (in))
        return isIntactPng (data.getData(), data.getSize()) ? juce::ImageFileFormat::loadFrom (data.getData(), data.getSize())
                                                            : juce::Image();

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}
