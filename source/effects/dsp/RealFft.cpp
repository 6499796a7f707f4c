#include "effects/dsp/RealFft.h"

#include <cassert>
#include <cmath>

// The butterflies are built three times where the compiler can choose at run time: for processors with
// 512-bit or 256-bit vectors and for any other.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define FERVOR_FFT_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define FERVOR_FFT_CLONES
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Radix-2 butterflies of span h over the whole array: with the decimation in time, after the
    stages of spans 1, 2, 4, ... the bit-reversed input comes out in natural order. */
template <bool inverse>
FERVOR_FFT_CLONES void butterflies (float* re, float* im, int n, int h, const float* twRe, const float* twIm) noexcept
{
    for (int g = 0; g < n; g += 2 * h)
    {
        float* __restrict aRe = re + g;
        float* __restrict aIm = im + g;
        float* __restrict bRe = re + g + h;
        float* __restrict bIm = im + g + h;

        for (int j = 0; j < h; ++j)
        {
            const auto wr = twRe[j];
            const auto wi = inverse ? -twIm[j] : twIm[j];
            const auto tr = bRe[j] * wr - bIm[j] * wi;
            const auto ti = bRe[j] * wi + bIm[j] * wr;
            const auto ar = aRe[j], ai = aIm[j];
            aRe[j] = ar + tr;
            aIm[j] = ai + ti;
            bRe[j] = ar - tr;
            bIm[j] = ai - ti;
        }
    }
}

/** Two stages at once, spans h and 2h, with the same arithmetic as the two stages one after the
    other (so the same results) but one pass over the array instead of two. */
template <bool inverse>
FERVOR_FFT_CLONES void butterflyPairs (float* re, float* im, int n, int h, const float* twiddleRe,
                                       const float* twiddleIm) noexcept
{
    const float* w1Re = twiddleRe + h;        // span h: W(2h)^j
    const float* w1Im = twiddleIm + h;
    const float* w2Re = twiddleRe + 2 * h;    // span 2h: W(4h)^j and W(4h)^(j + h)
    const float* w2Im = twiddleIm + 2 * h;
    const float sign = inverse ? -1.0f : 1.0f;

    for (int g = 0; g < n; g += 4 * h)
    {
        float* __restrict r0 = re + g;
        float* __restrict i0 = im + g;
        float* __restrict r1 = re + g + h;
        float* __restrict i1 = im + g + h;
        float* __restrict r2 = re + g + 2 * h;
        float* __restrict i2 = im + g + 2 * h;
        float* __restrict r3 = re + g + 3 * h;
        float* __restrict i3 = im + g + 3 * h;

        for (int j = 0; j < h; ++j)
        {
            // Span h: (0, 1) and (2, 3).
            const auto ar = w1Re[j], ai = sign * w1Im[j];
            const auto t1r = r1[j] * ar - i1[j] * ai, t1i = r1[j] * ai + i1[j] * ar;
            const auto t3r = r3[j] * ar - i3[j] * ai, t3i = r3[j] * ai + i3[j] * ar;
            const auto b0r = r0[j] + t1r, b0i = i0[j] + t1i;
            const auto b1r = r0[j] - t1r, b1i = i0[j] - t1i;
            const auto b2r = r2[j] + t3r, b2i = i2[j] + t3i;
            const auto b3r = r2[j] - t3r, b3i = i2[j] - t3i;

            // Span 2h: (0, 2) and (1, 3).
            const auto cr = w2Re[j], ci = sign * w2Im[j];
            const auto dr = w2Re[j + h], di = sign * w2Im[j + h];
            const auto u2r = b2r * cr - b2i * ci, u2i = b2r * ci + b2i * cr;
            const auto u3r = b3r * dr - b3i * di, u3i = b3r * di + b3i * dr;
            r0[j] = b0r + u2r;  i0[j] = b0i + u2i;
            r2[j] = b0r - u2r;  i2[j] = b0i - u2i;
            r1[j] = b1r + u3r;  i1[j] = b1i + u3i;
            r3[j] = b1r - u3r;  i3[j] = b1i - u3i;
        }
    }
}

/** Bins 1 .. half - 1 of the real spectrum from the half-size complex one (natural order). */
FERVOR_FFT_CLONES void splitBins (const float* zr, const float* zi, const float* wRe, const float* wIm, float* re,
                                  float* im, int half) noexcept
{
    for (int k = 1; k < half; ++k)
    {
        const auto a = zr[k], b = zi[k];
        const auto c = zr[half - k], d = zi[half - k];
        const auto er = 0.5f * (a + c), ei = 0.5f * (b - d);
        const auto orr = 0.5f * (b + d), oi = 0.5f * (c - a);
        re[k] = er + wRe[k] * orr - wIm[k] * oi;
        im[k] = ei + wRe[k] * oi + wIm[k] * orr;
    }
}

/** The half-size complex spectrum at bins 1 .. half - 1 from the real one (natural order). */
FERVOR_FFT_CLONES void mergeBins (const float* re, const float* im, const float* wRe, const float* wIm, float* zr,
                                  float* zi, int half) noexcept
{
    for (int k = 1; k < half; ++k)
    {
        const auto xr = re[k], xi = im[k];
        const auto yr = re[half - k], yi = im[half - k];
        const auto er = 0.5f * (xr + yr), ei = 0.5f * (xi - yi);
        const auto dr = 0.5f * (xr - yr), di = 0.5f * (xi + yi);
        const auto orr = wRe[k] * dr + wIm[k] * di, oi = wRe[k] * di - wIm[k] * dr;
        zr[k] = er - oi;
        zi[k] = ei + orr;
    }
}

/** The first two stages together (spans 1 and 2: twiddles 1 and -i, or +i for the inverse). */
template <bool inverse>
void firstStages (float* re, float* im, int n) noexcept
{
    for (int g = 0; g + 4 <= n; g += 4)
    {
        const auto r0 = re[g] + re[g + 1], i0 = im[g] + im[g + 1];
        const auto r1 = re[g] - re[g + 1], i1 = im[g] - im[g + 1];
        const auto r2 = re[g + 2] + re[g + 3], i2 = im[g + 2] + im[g + 3];
        const auto r3 = re[g + 2] - re[g + 3], i3 = im[g + 2] - im[g + 3];

        // (r3, i3) times -i is (i3, -r3); times +i, (-i3, r3).
        const auto t3r = inverse ? -i3 : i3;
        const auto t3i = inverse ? r3 : -r3;

        re[g] = r0 + r2;       im[g] = i0 + i2;
        re[g + 2] = r0 - r2;   im[g + 2] = i0 - i2;
        re[g + 1] = r1 + t3r;  im[g + 1] = i1 + t3i;
        re[g + 3] = r1 - t3r;  im[g + 3] = i1 - t3i;
    }
}
} // namespace

RealFft::RealFft (int fftSize)
    : size (fftSize), half (fftSize / 2)
{
    assert (size >= 4 && (size & (size - 1)) == 0);

    int bits = 0;

    while ((1 << bits) < half)
        ++bits;

    bitReversed.resize ((size_t) half);

    for (int i = 0; i < half; ++i)
    {
        int r = 0;

        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);

        bitReversed[(size_t) i] = r;
    }

    twiddleRe.assign ((size_t) std::max (half, 2), 0.0f);
    twiddleIm.assign ((size_t) std::max (half, 2), 0.0f);

    for (int h = 1; h < half; h *= 2)
    {
        for (int j = 0; j < h; ++j)
        {
            const auto angle = -pi * (double) j / (double) h;
            twiddleRe[(size_t) (h + j)] = (float) std::cos (angle);
            twiddleIm[(size_t) (h + j)] = (float) std::sin (angle);
        }
    }

    splitRe.resize ((size_t) half + 1);
    splitIm.resize ((size_t) half + 1);

    for (int k = 0; k <= half; ++k)
    {
        const auto angle = -2.0 * pi * (double) k / (double) size;
        splitRe[(size_t) k] = (float) std::cos (angle);
        splitIm[(size_t) k] = (float) std::sin (angle);
    }

    workRe.assign ((size_t) half, 0.0f);
    workIm.assign ((size_t) half, 0.0f);
    mergedRe.assign ((size_t) half, 0.0f);
    mergedIm.assign ((size_t) half, 0.0f);
}

void RealFft::transform (bool inverse) noexcept
{
    auto* re = workRe.data();
    auto* im = workIm.data();
    int h = 1;

    if (half >= 4)
    {
        if (inverse)
            firstStages<true> (re, im, half);
        else
            firstStages<false> (re, im, half);

        h = 4;
    }

    for (; 2 * h < half; h *= 4)
    {
        if (inverse)
            butterflyPairs<true> (re, im, half, h, twiddleRe.data(), twiddleIm.data());
        else
            butterflyPairs<false> (re, im, half, h, twiddleRe.data(), twiddleIm.data());
    }

    if (h < half)
    {
        if (inverse)
            butterflies<true> (re, im, half, h, twiddleRe.data() + h, twiddleIm.data() + h);
        else
            butterflies<false> (re, im, half, h, twiddleRe.data() + h, twiddleIm.data() + h);
    }
}

void RealFft::forward (const float* samples, float* re, float* im) noexcept
{
    // Even samples as real parts, odd ones as imaginary parts, in bit-reversed order.
    for (int n = 0; n < half; ++n)
    {
        const auto at = (size_t) bitReversed[(size_t) n];
        workRe[at] = samples[2 * n];
        workIm[at] = samples[2 * n + 1];
    }

    transform (false);

    // Z[k] = E[k] + i O[k], with E and O the spectra of the even and the odd samples;
    // X[k] = E[k] + e^(-2 pi i k / N) O[k].
    const auto* zr = workRe.data();
    const auto* zi = workIm.data();

    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0f;

    splitBins (zr, zi, splitRe.data(), splitIm.data(), re, im, half);
}

void RealFft::inverse (const float* re, const float* im, float* samples) noexcept
{
    // Bin 0 pairs with bin N/2 (both taken as real).
    mergedRe[0] = 0.5f * (re[0] + re[half]);
    mergedIm[0] = 0.5f * (re[0] - re[half]);
    mergeBins (re, im, splitRe.data(), splitIm.data(), mergedRe.data(), mergedIm.data(), half);

    for (int k = 0; k < half; ++k)
    {
        const auto at = (size_t) bitReversed[(size_t) k];
        workRe[at] = mergedRe[(size_t) k];
        workIm[at] = mergedIm[(size_t) k];
    }

    transform (true);

    for (int n = 0; n < half; ++n)
    {
        samples[2 * n] = workRe[(size_t) n];
        samples[2 * n + 1] = workIm[(size_t) n];
    }
}
