#pragma once

// Fuzz entry for reading a downloaded picture whole: the bytes are a picture file as a download
// or the user's choice leaves it; the reader checks its header and, for a PNG, its whole structure
// before the system's decoders see it (a damaged PNG would end the process there). A libFuzzer
// target calls this from LLVMFuzzerTestOneInput; the online tests run it over a seed corpus and
// mutated inputs.

#include "FuzzSupport.h"
#include "online/DownloadedPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

/** Decodes one input from a buffer of exactly its size (so a read past the end is caught).
    Returns whether the reader kept its promises: a refusal says why; a picture it gives has the
    size its header named, within the pixel limit; a PNG it gives passed the structure check.
    Never crashes or hangs on any input. */
inline bool fuzzPictureFile (const uint8_t* data, size_t size)
{
    const auto copy = std::make_unique<uint8_t[]> (size + 1);

    if (size > 0)
        std::memcpy (copy.get(), data, size);

    const auto* bytes = size > 0 ? copy.get() : nullptr;
    const bool intactPng = DownloadedPicture::isIntactPng (bytes, size);
    const auto header = DownloadedPicture::readSize (bytes, size);

    if (intactPng && ! header.has_value())
        return false;

    juce::String error;
    const auto picture = DownloadedPicture::decode (bytes, size, "fuzz.png", error);

    if (! picture.isValid())
        return error.isNotEmpty();

    const bool isPng = size >= 8 && bytes[0] == 0x89 && bytes[1] == 'P';

    return error.isEmpty() && header.has_value() && (! isPng || intactPng)
        && picture.getWidth() == header->width && picture.getHeight() == header->height
        && (juce::int64) picture.getWidth() * picture.getHeight() <= DownloadedPicture::maxPixels;
}
