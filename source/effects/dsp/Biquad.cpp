/*
 * Converts between the coefficients of one second-order section and its poles and zeros, and
 * evaluates its response. The pole and zero setters expand their roots into polynomials and hand
 * them to setCoefficients, which normalises by a0 and falls back to the identity when a result is
 * not finite. getPoleZeros goes the other way by solving both quadratics.
 */
#include "effects/dsp/Biquad.h"

#include <cmath>

namespace Dsp
{
namespace
{
    bool allFinite (std::initializer_list<double> values) noexcept
    {
        for (auto v : values)
            if (! std::isfinite (v))
                return false;

        return true;
    }

    /** Both roots of x^2 + b x + c. */
    ComplexPair quadraticRoots (double b, double c) noexcept
    {
        // The complex root lets one formula serve both cases: b = 0, c = 1 gives disc = 2i and the
        // conjugate roots i and -i.
        const complex_t disc = std::sqrt (complex_t (b * b - 4.0 * c, 0.0));
        return { (-b + disc) * 0.5, (-b - disc) * 0.5 };
    }
}

void Biquad::setCoefficients (double a0, double newA1, double newA2,
                              double newB0, double newB1, double newB2) noexcept
{
    if (a0 == 0.0 || ! std::isfinite (a0))
    {
        setIdentity();
        return;
    }

    // A non-finite coefficient gives a non-finite product.
    const double scale = 1.0 / a0;
    a1 = newA1 * scale;
    a2 = newA2 * scale;
    b0 = newB0 * scale;
    b1 = newB1 * scale;
    b2 = newB2 * scale;

    if (! allFinite ({ a1, a2, b0, b1, b2 }))
        setIdentity();
}

void Biquad::setIdentity() noexcept
{
    a1 = a2 = b1 = b2 = 0.0;
    b0 = 1.0;
}

void Biquad::applyScale (double scale) noexcept
{
    b0 *= scale;
    b1 *= scale;
    b2 *= scale;
}

void Biquad::setOnePole (complex_t pole, complex_t zero) noexcept
{
    // The second-order terms are exactly 0, which is how getPoleZeros recognises a single pole
    // later.
    setCoefficients (1.0, -pole.real(), 0.0, 1.0, -zero.real(), 0.0);
}

void Biquad::setTwoPole (complex_t pole1, complex_t zero1, complex_t pole2, complex_t zero2) noexcept
{
    // A conjugate pair or two real values both give real polynomial coefficients.
    setCoefficients (1.0, -(pole1 + pole2).real(), (pole1 * pole2).real(),
                     1.0, -(zero1 + zero2).real(), (zero1 * zero2).real());
}

void Biquad::setPoleZeroPair (const PoleZeroPair& pair) noexcept
{
    if (pair.isSinglePole())
        setOnePole (pair.poles.first, pair.zeros.first);
    else
        setTwoPole (pair.poles.first, pair.zeros.first, pair.poles.second, pair.zeros.second);
}

PoleZeroPair Biquad::getPoleZeros() const noexcept
{
    PoleZeroPair result;

    if (a2 == 0.0 && b2 == 0.0)
    {
        // First-order section: pole at -a1, zero at -b1 / b0.
        result = PoleZeroPair (complex_t (-a1, 0.0), complex_t (b0 != 0.0 ? -b1 / b0 : 0.0, 0.0));
        return result;
    }

    result.poles = quadraticRoots (a1, a2);

    // Dividing by b0 gives the x^2 + b x + c form quadraticRoots expects.
    if (b0 != 0.0)
        result.zeros = quadraticRoots (b1 / b0, b2 / b0);

    return result;
}

complex_t Biquad::response (double normalizedFrequency) const noexcept
{
    const double w = 2.0 * doublePi * normalizedFrequency;
    const complex_t czn1 = std::polar (1.0, -w);
    const complex_t czn2 = std::polar (1.0, -2.0 * w);

    const complex_t numerator = b0 + b1 * czn1 + b2 * czn2;
    const complex_t denominator = 1.0 + a1 * czn1 + a2 * czn2;
    return numerator / denominator;
}

} // namespace Dsp
