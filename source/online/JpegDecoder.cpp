#include "online/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace
{
// A progressive file may hold any number of scans, each a pass over the whole picture.
constexpr int maxScans = 500;

// What the library may allocate for one picture (a progressive one keeps all its coefficients).
constexpr long maxLibraryMemory = 512L * 1024 * 1024;

struct ErrorManager
{
    jpeg_error_mgr library;   // first, so the library's pointer is also this one's
    std::jmp_buf jump;
};

[[noreturn]] void leave (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<ErrorManager*> (info->err)->jump, 1);
}

void ignoreMessage (j_common_ptr) {}

void limitScans (j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxScans)
        leave (info);
}

/** Everything the decoding touches after the jump point lives outside the function that jumps,
    so no destructor is skipped by the jump. */
struct Decoding
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    jpeg_progress_mgr progress {};
    int width = 0, height = 0;
    juce::HeapBlock<JSAMPLE> pixels;   // rows of red, green and blue bytes
};

bool run (Decoding& d, const void* data, size_t numBytes, juce::int64 maxPixels)
{
    if (setjmp (d.errors.jump) != 0)
        return false;

    jpeg_create_decompress (&d.info);
    d.info.mem->max_memory_to_use = maxLibraryMemory;
    d.info.progress = &d.progress;
    jpeg_mem_src (&d.info, static_cast<const unsigned char*> (data), (unsigned long) numBytes);

    if (jpeg_read_header (&d.info, TRUE) != JPEG_HEADER_OK)
        return false;

    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = d.info.scale_denom = 1;
    jpeg_calc_output_dimensions (&d.info);

    d.width = (int) d.info.output_width;
    d.height = (int) d.info.output_height;

    if (d.width <= 0 || d.height <= 0 || (juce::int64) d.width * d.height > maxPixels || d.info.output_components != 3)
        return false;

    d.pixels.malloc ((size_t) d.width * (size_t) d.height * 3);
    jpeg_start_decompress (&d.info);

    while (d.info.output_scanline < d.info.output_height)
    {
        JSAMPROW row = d.pixels.get() + (size_t) d.info.output_scanline * (size_t) d.width * 3;

        if (jpeg_read_scanlines (&d.info, &row, 1) != 1)
            return false;
    }

    jpeg_finish_decompress (&d.info);
    return true;
}

juce::Image toImage (const Decoding& d)
{
    juce::Image image (juce::Image::RGB, d.width, d.height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < d.height; ++y)
    {
        const auto* source = d.pixels.get() + (size_t) y * (size_t) d.width * 3;
        auto* line = bitmap.getLinePointer (y);

        for (int x = 0; x < d.width; ++x, source += 3)
            reinterpret_cast<juce::PixelRGB*> (line + x * bitmap.pixelStride)->setARGB (0xff, source[0], source[1], source[2]);
    }

    return image;
}
} // namespace

juce::Image decodeJpeg (const void* data, size_t numBytes, juce::int64 maxPixels)
{
    if (data == nullptr || numBytes == 0)
        return {};

    Decoding d;
    d.info.err = jpeg_std_error (&d.errors.library);
    d.errors.library.error_exit = leave;
    d.errors.library.output_message = ignoreMessage;
    d.progress.progress_monitor = limitScans;

    const bool decoded = run (d, data, numBytes, maxPixels);
    jpeg_destroy_decompress (&d.info);
    return decoded ? toImage (d) : juce::Image();
}
