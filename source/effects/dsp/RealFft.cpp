#include "effects/dsp/RealFft.h"

#include <cassert>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Radix-2 butterflies of span h over the whole array: with the decimation in time, after the
    stages of spans 1, 2, 4, ... the bit-reversed input comes out in natural order. */
template <bool inverse>
void butterflies (float* re, float* im, int n, int h, const float* twRe, const float* twIm) noexcept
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

    for (; h < half; h *= 2)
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

    for (int k = 1; k < half; ++k)
    {
        const auto a = zr[k], b = zi[k];
        const auto c = zr[half - k], d = zi[half - k];
        const auto er = 0.5f * (a + c), ei = 0.5f * (b - d);
        const auto orr = 0.5f * (b + d), oi = 0.5f * (c - a);
        const auto wr = splitRe[(size_t) k], wi = splitIm[(size_t) k];
        re[k] = er + wr * orr - wi * oi;
        im[k] = ei + wr * oi + wi * orr;
    }
}

void RealFft::inverse (const float* re, const float* im, float* samples) noexcept
{
    for (int k = 0; k < half; ++k)
    {
        const auto m = half - k;
        const auto xr = re[k], xi = k == 0 ? 0.0f : im[k];
        const auto yr = re[m], yi = m == half ? 0.0f : im[m];

        const auto er = 0.5f * (xr + yr), ei = 0.5f * (xi - yi);
        const auto dr = 0.5f * (xr - yr), di = 0.5f * (xi + yi);
        const auto wr = splitRe[(size_t) k], wi = splitIm[(size_t) k];
        const auto orr = wr * dr + wi * di, oi = wr * di - wi * dr;

        const auto at = (size_t) bitReversed[(size_t) k];
        workRe[at] = er - oi;
        workIm[at] = ei + orr;
    }

    transform (true);

    for (int n = 0; n < half; ++n)
    {
        samples[2 * n] = workRe[(size_t) n];
        samples[2 * n + 1] = workIm[(size_t) n];
    }
}
