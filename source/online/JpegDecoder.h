#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes a JPEG file held in memory with the system's JPEG library, whose errors end the
    decoding here (the framework's loader lets the library go on after an error, which a damaged
    file turns into a crash). Gives an invalid image for a damaged or unsupported file, one larger
    than maxPixels, or one of more than a few hundred scans. Any thread. */
juce::Image decodeJpeg (const void* data, size_t numBytes, juce::int64 maxPixels);
