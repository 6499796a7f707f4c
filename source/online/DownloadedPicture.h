#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Reads a picture that came from outside (a download, a file the store named): its size from
    the header first, then the decoded image only when the size is within bounds, so no picture
    can make the program allocate more than maxPixels pixels. PNG and JPEG are read.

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
    short or a size of 0. Reads only the bytes given. */
std::optional<Size> readSize (const void* data, size_t numBytes);

/** The decoded picture, or an invalid image and the reason in words for the user: a file that
    is missing, too large, not a picture, larger than maxPixels or broken. Any thread. */
juce::Image decode (const juce::File& file, juce::String& error);
} // namespace DownloadedPicture
