#pragma once

#include <cmath>
#include <complex>
#include <limits>

/** The filter-design kit: biquad cascades, their coefficient designs, parameter information and
    processing states. Nothing in here allocates while processing, locks or knows about JUCE. */
namespace Dsp
{
using complex_t = std::complex<double>;

constexpr double doublePi = 3.1415926535897932384626433832795028841971;
constexpr double doubleLn2 = 0.69314718055994530941723212145818;
constexpr double doubleLn10 = 2.30258509299404568401799145468437;

/** The point at infinity of the s-plane: where a prototype keeps a zero it has not got. */
inline complex_t infinity() noexcept
{
    return { std::numeric_limits<double>::infinity(), 0.0 };
}

inline bool isInfinite (complex_t c) noexcept
{
    return std::isinf (c.real()) || std::isinf (c.imag());
}

/** The broad response shape of a design. */
enum Kind
{
    kindLowPass,
    kindHighPass,
    kindBandPass,
    kindBandStop,
    kindLowShelf,
    kindHighShelf,
    kindBandShelf,
    kindOther
};

/** Identifies what a parameter slot means. The numbers are stable: callers search slots by them. */
enum ParamID
{
    idSampleRate = 0,
    idFrequency = 1,
    idQ = 2,
    idBandwidth = 3,   // octaves
    idBandwidthHz = 4,
    idGain = 5,        // dB
    idSlope = 6,
    idOrder = 7,
    idRippleDb = 8,
    idStopDb = 9,
    idRolloff = 10,
    idPoleRho = 11,
    idPoleTheta = 12,
    idZeroRho = 13,
    idZeroTheta = 14,
    idPoleReal = 15,
    idZeroReal = 16
};

/** Most slots any design has. */
constexpr int maxParameters = 8;

/** The native values of a design's parameter slots, slot 0 always being the sample rate. */
struct Params
{
    double value[maxParameters] {};

    void clear() noexcept
    {
        for (auto& v : value)
            v = 0.0;
    }

    double& operator[] (int index) noexcept { return value[index]; }
    double operator[] (int index) const noexcept { return value[index]; }
};

/** The complex conjugate pair (or pair of real values) that one biquad stage places. */
struct ComplexPair
{
    complex_t first {}, second {};

    ComplexPair() = default;
    explicit ComplexPair (complex_t c1) : first (c1), second (std::conj (c1)) {}
    ComplexPair (complex_t c1, complex_t c2) : first (c1), second (c2) {}

    bool isConjugate() const noexcept { return second == std::conj (first); }
    bool isReal() const noexcept { return first.imag() == 0.0 && second.imag() == 0.0; }
};

/** The poles and zeros of one biquad stage. A single real pole and zero leaves the second of
    each at zero magnitude and is marked as first order. */
struct PoleZeroPair
{
    ComplexPair poles, zeros;
    bool singlePole = false;

    PoleZeroPair() = default;

    PoleZeroPair (complex_t p, complex_t z)
        : poles (p, 0.0), zeros (z, 0.0), singlePole (true) {}

    PoleZeroPair (complex_t p1, complex_t z1, complex_t p2, complex_t z2)
        : poles (p1, p2), zeros (z1, z2) {}

    bool isSinglePole() const noexcept { return singlePole; }
};

} // namespace Dsp
