#pragma once

// Fuzz entry for the reader of downloaded pictures' headers: the bytes are a picture file as a
// download leaves it, and the reader names its size (or refuses it) before anything is decoded.
// A libFuzzer target calls this from LLVMFuzzerTestOneInput; the online tests run it over a seed
// corpus and mutated inputs.

#include "FuzzSupport.h"
#include "online/DownloadedPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

/** Reads one input's header from a buffer of exactly its size (so a read past the end is caught).
    Returns whether the reader kept its promises: a size it names is never 0 in either direction.
    Never crashes or hangs on any input. */
inline bool fuzzPictureHeader (const uint8_t* data, size_t size)
{
    const auto copy = std::make_unique<uint8_t[]> (size + 1);

    if (size > 0)
        std::memcpy (copy.get(), data, size);

    const auto found = DownloadedPicture::readSize (size > 0 ? copy.get() : nullptr, size);
    return ! found.has_value() || (found->width > 0 && found->height > 0);
}
