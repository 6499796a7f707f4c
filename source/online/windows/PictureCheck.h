#pragma once

#include <juce_graphics/juce_graphics.h>

/** Loads a picture file (PNG or JPEG by its content) only when its PNG structure is whole: the
    system's PNG library ends the process on a damaged file, so a PNG is handed to the decoder
    only after its chunks (lengths, checksums, header first and end last) and its compressed
    picture data have been read through. Gives an invalid image for anything else. */
juce::Image loadCheckedPicture (const juce::File& file);

/** True when the bytes are a complete, undamaged PNG file. */
bool isIntactPng (const void* data, size_t size);
