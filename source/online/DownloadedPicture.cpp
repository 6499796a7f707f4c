/*
 * Decides whether the bytes of a picture are a PNG or JPEG fit to decode, then returns the image
 * or sets an error text. The decode for a file loads it and passes the bytes to the decode for
 * memory, which checks the byte count, the size in the header and the pixel count before any
 * decoding. A PNG must then pass a walk over its chunks and a trial inflation of its picture data,
 * while a JPEG goes straight to decodeJpeg. No state is kept between calls.
 */
#include "online/DownloadedPicture.h"

#include "online/JpegDecoder.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace DownloadedPicture
{
namespace
{
// The casts come before the shifts because a first byte of 0x80 or more, shifted by 24 as an int,
// would not fit.
juce::uint32 bigEndian32 (const juce::uint8* p)    { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3]; }
int bigEndian16 (const juce::uint8* p)             { return (p[0] << 8) | p[1]; }

// Takes 64-bit sides so that an unsigned 32-bit value can be checked before it is narrowed to int.
// Zero counts as no size.
std::optional<Size> sizeOf (juce::int64 width, juce::int64 height)
{
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
        return std::nullopt;

    return Size { (int) width, (int) height };
}

//==============================================================================
constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

// The PNG library's own limits: wider or taller pictures and larger chunks are errors to it.
constexpr juce::uint32 pngMaxSide = 1000000;
constexpr size_t pngMaxChunkBytes = 8000000;

struct PngHeader
{
    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;

    // Samples per pixel. The default covers greyscale (0) and palette pictures (3), whose pixels
    // are one sample or one index.
    int channels() const
    {
        switch (colourType)
        {
            case 2:  return 3;
            case 4:  return 2;
            case 6:  return 4;
            default: return 1;
        }
    }

    // Rounds up to whole bytes, as rows are padded: 10 pixels of 1 bit give (10 + 7) / 8 = 2
    // bytes, and 3 RGB pixels of 8 bits give 9.
    size_t rowBytes (juce::uint32 pixels) const   { return ((size_t) pixels * (size_t) (bitDepth * channels()) + 7) / 8; }
};

// The checksum covers the four type letters and the data but not the length field. The caller must
// have made sure that length + 8 bytes can be read from type.
bool chunkChecksumHolds (const juce::uint8* type, size_t length)
{
    return (juce::uint32) crc32 (0, type, (uInt) (length + 4)) == bigEndian32 (type + 4 + length);
}

bool validDepthForColour (int bitDepth, int colourType)
{
    switch (colourType)
    {
        case 0:  return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3:  return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6:  return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

/** The signature and a whole, valid IHDR chunk as the first one. */
std::optional<PngHeader> readPngHeader (const juce::uint8* d, size_t n)
{
    // 33 bytes are the 8 of the signature plus the header chunk: 4 of length, 4 of type, 13 of
    // data and 4 of checksum. The fixed offsets below rely on this.
    if (n < 33 || std::memcmp (d, pngSignature, sizeof (pngSignature)) != 0)
        return std::nullopt;

    if (bigEndian32 (d + 8) != 13 || std::memcmp (d + 12, "IHDR", 4) != 0 || ! chunkChecksumHolds (d + 12, 13))
        return std::nullopt;

    PngHeader h;
    h.width = bigEndian32 (d + 16);
    h.height = bigEndian32 (d + 20);
    h.bitDepth = d[24];
    h.colourType = d[25];
    h.interlaced = d[28] == 1;

    if (h.width == 0 || h.height == 0 || h.width > pngMaxSide || h.height > pngMaxSide)
        return std::nullopt;

    // Bytes 26 and 27 are the compression and filter methods, for which PNG defines only 0; byte
    // 28 is 0 or 1 for interlacing.
    if (! validDepthForColour (h.bitDepth, h.colourType) || d[26] != 0 || d[27] != 0 || d[28] > 1)
        return std::nullopt;

    return h;
}

/** The largest IDAT chunk the PNG library accepts for this picture. */
size_t pngMaxPictureChunkBytes (const PngHeader& h)
{
    const auto rowFactor = (juce::uint64) h.width * (juce::uint64) h.channels() * (h.bitDepth > 8 ? 2u : 1u) + 1 + (h.interlaced ? 6 : 0);
    auto limit = (juce::uint64) h.height * rowFactor;
    // Allows for the zlib wrapper and deflate's block overhead. An RGB picture of 4000 x 4000 at 8
    // bits has a rowFactor of 12001, so 48004000 grows by 6 + 5 * 4001 to 48024011. Small pictures
    // are raised to the general chunk limit.
    limit += 6 + 5 * (limit / juce::jmin<juce::uint64> (rowFactor, 32566) + 1);
    return (size_t) juce::jlimit<juce::uint64> (pngMaxChunkBytes, 0x7fffffff, limit);
}

/** Bytes of the filtered rows, pass by pass: each row is a filter byte and the row's pixels. */
std::vector<std::pair<size_t, juce::uint32>> pngRowLayout (const PngHeader& h)
{
    if (! h.interlaced)
        return { { 1 + h.rowBytes (h.width), h.height } };

    // The seven passes of the interlaced order: first column and row, column and row step.
    static constexpr std::array<std::array<juce::uint32, 4>, 7> passes { {
        { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } } };

    std::vector<std::pair<size_t, juce::uint32>> layout;

    for (const auto& [x0, y0, dx, dy] : passes)
    {
        // Rounds up the columns this pass touches: for a width of 5, the second pass gets (5 - 4 +
        // 7) / 8 = 1. The comparison keeps the unsigned subtraction from wrapping. Passes without
        // pixels are left out, as the stream holds no bytes for them.
        const auto columns = h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0;
        const auto rows = h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0;

        if (columns > 0 && rows > 0)
            layout.emplace_back (1 + h.rowBytes (columns), rows);
    }

    return layout;
}

/** Inflates the picture data and walks its rows: the stream must end exactly after the last row,
    and every row must start with one of the five filters. */
bool pngPictureDataHolds (const PngHeader& h, const juce::MemoryBlock& compressed)
{
    // The layout has at least one entry, because the header's sides are not zero and the first
    // pass starts at column and row 0.
    const auto layout = pngRowLayout (h);
    size_t pass = 0, rowsLeft = layout.front().second, rowLeft = 0;   // rowLeft 0: at a row's filter byte
    bool complete = false;

    z_stream stream {};

    if (inflateInit (&stream) != Z_OK)
        return false;

    stream.next_in = static_cast<Bytef*> (const_cast<void*> (compressed.getData()));
    stream.avail_in = (uInt) compressed.getSize();

    constexpr size_t bufferSize = 65536;
    juce::HeapBlock<Bytef> buffer (bufferSize);
    int result = Z_OK;
    bool rowsHold = true;

    while (result == Z_OK && rowsHold)
    {
        stream.next_out = buffer.get();
        stream.avail_out = (uInt) bufferSize;
        // All the input is supplied at once, so a stream cut short makes inflate report an error
        // instead of Z_OK, which ends the loop.
        result = inflate (&stream, Z_NO_FLUSH);

        const auto produced = bufferSize - stream.avail_out;

        for (size_t i = 0; i < produced && rowsHold;)
        {
            if (complete)
            {
                rowsHold = false;   // more data than the rows hold
            }
            else if (rowLeft == 0)
            {
                rowsHold = buffer[i] <= 4;
                // At least 1, since each pass in the layout has columns. That is why rowLeft can
                // be 0 only at a filter byte.
                rowLeft = layout[pass].first - 1;
                ++i;
            }
            else
            {
                // A row may continue in the next buffer, so the counters live outside the loop and
                // only the bytes at hand are taken.
                const auto step = juce::jmin (rowLeft, produced - i);
                rowLeft -= step;
                i += step;

                if (rowLeft == 0 && --rowsLeft == 0)
                {
                    if (++pass == layout.size())
                        complete = true;
                    else
                        rowsLeft = layout[pass].second;
                }
            }
        }
    }

    inflateEnd (&stream);
    // Z_STREAM_END also means that zlib's own checksum over the inflated data matched.
    return rowsHold && complete && result == Z_STREAM_END;
}

bool isChunkTypeLetters (const juce::uint8* type)
{
    for (int i = 0; i < 4; ++i)
        if (! ((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return false;

    return true;
}

bool isPngIntact (const juce::uint8* d, size_t n)
{
    const auto header = readPngHeader (d, n);

    if (! header.has_value())
        return false;

    size_t position = sizeof (pngSignature);
    bool first = true, ended = false, seenPalette = false, inPictureData = false, pictureDataEnded = false;
    juce::MemoryBlock compressed;

    while (! ended)
    {
        // position never passes n, so the subtraction cannot wrap. 12 bytes are the smallest
        // chunk: length, type and checksum around no data.
        if (n - position < 12)
            return false;

        const auto length = (size_t) bigEndian32 (d + position);
        const auto* type = d + position + 4;

        // The length must be checked before the checksum is, because that reads the data and the
        // four bytes after it.
        if (length > 0x7fffffffu || n - position - 12 < length || ! isChunkTypeLetters (type) || ! chunkChecksumHolds (type, length))
            return false;

        const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };
        const bool pictureData = is ("IDAT");

        if (length > (pictureData ? pngMaxPictureChunkBytes (*header) : pngMaxChunkBytes))
            return false;

        // Rejects both a first chunk that is not the header and a header found later.
        if (first != is ("IHDR"))
            return false;

        if (inPictureData && ! pictureData)
            pictureDataEnded = true;

        if (is ("PLTE"))
        {
            // Only for colour pictures, once, before the picture data, 1 to 256 entries.
            if (seenPalette || inPictureData || (header->colourType & 2) == 0 || length == 0 || length % 3 != 0 || length > 3 * 256)
                return false;

            seenPalette = true;
        }
        else if (pictureData)
        {
            // One run of IDAT chunks, after the palette a palette picture needs.
            if (pictureDataEnded || (header->colourType == 3 && ! seenPalette))
                return false;

            inPictureData = true;
            compressed.append (type + 4, length);
        }
        else if (is ("IEND"))
        {
            if (! inPictureData || length != 0)
                return false;

            ended = true;
        }
        else if (! first && (type[0] & 0x20) == 0)
        {
            return false;   // a critical chunk this reader does not know, or a second header
        }

        first = false;
        position += length + 12;
    }

    return pngPictureDataHolds (*header, compressed);
}

//==============================================================================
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
            // Moves one byte only, so that the last 0xff of a run pairs up with the marker code
            // after it.
            ++pos;
            continue;
        }

        // These markers stand alone without a length field, so reading one would misplace every
        // later step.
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

        // 0xc4, 0xc8 and 0xcc lie in the range of the frame markers but do not start a frame.
        const bool isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (isFrame)
        {
            if (length < 7 || pos + 9 > n)
                return std::nullopt;

            // The frame stores the height before the width, after one byte of sample precision. A
            // height of 0 gives no size.
            return sizeOf (bigEndian16 (d + pos + 7), bigEndian16 (d + pos + 5));
        }

        // The length counts its own two bytes but not the marker: a length of 16 moves on by 18.
        pos += 2 + length;
    }

    return std::nullopt;
}

bool isPng (const juce::uint8* d, size_t n)
{
    return n >= sizeof (pngSignature) && std::memcmp (d, pngSignature, sizeof (pngSignature)) == 0;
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

    // Once the signature matches, a bad header means no size; the bytes are not tried as a JPEG.
    if (isPng (d, numBytes))
    {
        if (const auto header = readPngHeader (d, numBytes))
            return sizeOf (header->width, header->height);

        return std::nullopt;
    }

    if (numBytes >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff)
        return jpegSize (d, numBytes);

    return std::nullopt;
}

bool isIntactPng (const void* data, size_t numBytes)
{
    return data != nullptr && isPngIntact (static_cast<const juce::uint8*> (data), numBytes);
}

juce::Image decode (const void* data, size_t numBytes, const juce::String& name, juce::String& error)
{
    // Cleared first, so an error text left by an earlier call cannot be taken for this one's.
    error.clear();

    if ((juce::int64) numBytes > maxFileBytes)
    {
        error = "The picture \"" + name + "\" is larger than the " + sizeText (maxFileBytes) + " allowed.";
        return {};
    }

    const auto size = readSize (data, numBytes);

    // Null data and a PNG with a damaged header end here too, not in the "broken" message below.
    if (! size.has_value())
    {
        error = "\"" + name + "\" is not a PNG or JPEG picture.";
        return {};
    }

    // Widened before multiplying, as 100000 x 100000 does not fit an int. The test uses the
    // header's size, so an oversized picture is refused before its pixels are decoded.
    if ((juce::int64) size->width * size->height > maxPixels)
    {
        error = "The picture \"" + name + "\" is " + juce::String (size->width) + " x " + juce::String (size->height)
              + " pixels; pictures of up to " + juce::String (maxPixels) + " pixels are shown.";
        return {};
    }

    const auto broken = [&] { error = "The picture \"" + name + "\" is broken."; return juce::Image(); };

    // Only whole PNGs reach the framework's PNG reader; JPEGs are read by our own.
    const bool png = isPng (static_cast<const juce::uint8*> (data), numBytes);

    if (png && ! isIntactPng (data, numBytes))
        return broken();

    const auto image = [&]
    {
        if (! png)
            return decodeJpeg (data, numBytes, maxPixels);

        // The stream reads the caller's bytes without copying them, so they must stay in place
        // until decodeImage returns.
        juce::MemoryInputStream in (data, numBytes, false);
        return juce::PNGImageFormat().decodeImage (in);
    }();

    // The decoder must have read the size the header named, or the header lied.
    if (! image.isValid() || image.getWidth() != size->width || image.getHeight() != size->height)
        return broken();

    return image;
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

    // Tested before loading, so an oversized file is not read into memory; the other decode tests
    // the bytes actually read again.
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

    return decode (bytes.getData(), bytes.getSize(), name, error);
}
} // namespace DownloadedPicture
