#pragma once

#include <vector>

/**
    A fast Fourier transform of real signals of a power-of-two size N (at least 4), with the
    spectrum in split form: the real parts and the imaginary parts of bins 0 .. N/2 in two arrays.

    Built as a complex transform of half the size over the even and odd samples, with the pairs
    of bins taken apart afterwards; the butterflies run over contiguous arrays, so the compiler
    does several at a time. The inverse is not scaled: inverse (forward (x)) gives x times N/2.

    The constructor allocates the tables; the transforms allocate nothing (each object has its
    own work space, so one object serves one thread at a time).
*/
class RealFft
{
public:
    explicit RealFft (int size);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return half + 1; }

    /** Spectrum of N samples: bins 0 .. N/2 into re and im (each of getNumBins() values). */
    void forward (const float* samples, float* re, float* im) noexcept;

    /** N samples from bins 0 .. N/2 (the imaginary parts of bins 0 and N/2 are taken as 0),
        times N/2. */
    void inverse (const float* re, const float* im, float* samples) noexcept;

private:
    void transform (bool inverse) noexcept;

    int size, half;
    std::vector<int> bitReversed;                   // half entries
    std::vector<float> twiddleRe, twiddleIm;        // per stage of span h: entries h .. 2h - 1
    std::vector<float> splitRe, splitIm;            // e^(-2 pi i k / N), k = 0 .. N/2
    std::vector<float> workRe, workIm;              // half entries
    std::vector<float> mergedRe, mergedIm;          // half entries: the inverse's input, in natural order
};
