#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Reads a picture that came from outside (a download, a file the store named, a file the user
    chose): its size from the header first, then the decoded image only when the size is within
    bounds, so no picture can make the program allocate more than maxPixels pixels. PNG and JPEG
    are read.

    The system's PNG library ends the process on a damaged file, so a PNG reaches the framework's
    decoder only once its whole structure has been read through here (isIntactPng); a JPEG is
    decoded by our own reader of the system's JPEG library (decodeJpeg).

    Decoding is slow and may be large: call decode off the message thread. */
namespace DownloadedPicture
{
/** The most pixels a picture may have (4096 x 4096). */
inline constexpr juce::int64 maxPixels = 4096 * 4096;

/** The largest picture file read. */
inline constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

struct Size
{
    int width = 0, height = 0;
};

/** The width and height a PNG or JPEG header names; nothing for other bytes, a header cut
    short, damaged or naming a size of 0. Reads only the bytes given. */
std::optional<Size> readSize (const void* data, size_t numBytes);

/** True when the bytes are a complete, undamaged PNG file the PNG library reads without an error:
    a valid header first, known critical chunks in their order, every checksum right, chunk sizes
    the library accepts, and picture data that inflates to exactly the rows the header names,
    each with a valid filter. Reads only the bytes given. */
bool isIntactPng (const void* data, size_t numBytes);

/** The decoded picture, or an invalid image and the reason in words for the user: bytes that are
    too many, not a picture, larger than maxPixels or broken. The name is the one the reason
    gives. Any thread. */
juce::Image decode (const void* data, size_t numBytes, const juce::String& name, juce::String& error);

/** As above, read from a file; a missing or unreadable file is an error too. Any thread. */
juce::Image decode (const juce::File& file, juce::String& error);
} // namespace DownloadedPicture
