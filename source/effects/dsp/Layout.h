#pragma once

#include "effects/dsp/DspCommon.h"

#include <array>

namespace Dsp
{
/** A pole/zero layout of up to MaxPoles poles, kept as the pairs that become biquad stages,
    together with the frequency (radians per sample, 0..pi) at which the finished cascade must
    have the gain normalGain. Pole-placing designs (analogue prototypes carried to the z-plane)
    fill one and hand it to Cascade::setLayout. */
template <int MaxPoles>
class Layout
{
public:
    static constexpr int maxPairs = (MaxPoles + 1) / 2;

    void reset() noexcept
    {
        numPoles = 0;
        normalW = 0.0;
        normalGain = 1.0;
    }

    int getNumPoles() const noexcept { return numPoles; }
    int getNumPairs() const noexcept { return (numPoles + 1) / 2; }

    /** Adds one real pole with one real zero; only allowed as the last entry of an odd layout. */
    bool add (complex_t pole, complex_t zero) noexcept
    {
        if (numPoles >= MaxPoles || (numPoles & 1) != 0)
            return false;

        pairs[(size_t) (numPoles / 2)] = PoleZeroPair (pole, zero);
        ++numPoles;
        return true;
    }

    /** Adds a pole and a zero together with their complex conjugates. */
    bool addPoleZeroConjugatePairs (complex_t pole, complex_t zero) noexcept
    {
        return add (ComplexPair (pole), ComplexPair (zero));
    }

    /** Adds two poles and two zeros (each a conjugate pair or two real values). */
    bool add (const ComplexPair& poles, const ComplexPair& zeros) noexcept
    {
        if (numPoles + 2 > MaxPoles || (numPoles & 1) != 0)
            return false;

        pairs[(size_t) (numPoles / 2)] = PoleZeroPair (poles.first, zeros.first, poles.second, zeros.second);
        numPoles += 2;
        return true;
    }

    const PoleZeroPair& operator[] (int pairIndex) const noexcept { return pairs[(size_t) pairIndex]; }

    double getNormalW() const noexcept { return normalW; }
    double getNormalGain() const noexcept { return normalGain; }

    void setNormal (double w, double gain) noexcept
    {
        normalW = w;
        normalGain = gain;
    }

private:
    std::array<PoleZeroPair, (size_t) maxPairs> pairs {};
    int numPoles = 0;
    double normalW = 0.0;
    double normalGain = 1.0;
};

} // namespace Dsp
