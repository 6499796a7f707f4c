#pragma once

#include "effects/dsp/DspCommon.h"

namespace Dsp
{
/** The coefficients of one second-order section, normalised so that a0 = 1:

        H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)

    A fresh biquad passes its input unchanged. */
class Biquad
{
public:
    Biquad() = default;

    double getA0() const noexcept { return 1.0; }
    double getA1() const noexcept { return a1; }
    double getA2() const noexcept { return a2; }
    double getB0() const noexcept { return b0; }
    double getB1() const noexcept { return b1; }
    double getB2() const noexcept { return b2; }

    /** Sets raw coefficients and divides them by a0. A zero or non-finite a0, or any non-finite
        coefficient, leaves the section passing its input unchanged. */
    void setCoefficients (double a0, double a1, double a2, double b0, double b1, double b2) noexcept;

    void setIdentity() noexcept;

    /** Multiplies the numerator by a gain. */
    void applyScale (double scale) noexcept;

    /** Places the section's poles and zeros (a conjugate or real pair, or one real pole and zero)
        with a numerator gain of 1. */
    void setPoleZeroPair (const PoleZeroPair& pair) noexcept;

    /** The poles and zeros of the section (roots of denominator and numerator). */
    PoleZeroPair getPoleZeros() const noexcept;

    /** The complex response at a frequency given as a fraction of the sample rate (0..0.5). */
    complex_t response (double normalizedFrequency) const noexcept;

private:
    void setOnePole (complex_t pole, complex_t zero) noexcept;
    void setTwoPole (complex_t pole1, complex_t zero1, complex_t pole2, complex_t zero2) noexcept;

    double a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
};

} // namespace Dsp
