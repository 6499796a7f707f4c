/*
 * Generates harmonics in place: each input sample becomes 2k filter steps, every step is shaped by
 * a polynomial and filtered again, and one result is written back. Both passes share one set of
 * coefficients but keep separate states per channel. Until setFactor has been given a factor in
 * range, process leaves the buffer alone.
 */
#include "effects/dsp/OverdriveOversampler.h"

#include <cmath>

namespace
{
constexpr double passRippleDb = 0.1;
} // namespace

void OverdriveOversampler::setFactor (int k) noexcept
{
    factor = k;

    if (k >= minFactor && k <= maxFactor)
    {
        // Rates in units of the caller's rate: the raised rate is 2k.
        Dsp::AnalogPrototype prototype;
        prototype.order = filterOrder;
        prototype.rippleDb = passRippleDb;
        // 0.5 / 0.42 spans about 0.2515 octaves, so this gives 4 log2 (0.2515), about -7.96.
        prototype.rolloff = 4.0 * std::log2 (std::log2 (stopBandStart / passBandEdge));   // transition width in octaves
        lowPass.setup (2.0 * k, passBandEdge, 0.0, prototype);
    }

    reset();
}

void OverdriveOversampler::reset() noexcept
{
    for (auto& s : upState)
        s.reset();

    for (auto& s : downState)
        s.reset();
}

double OverdriveOversampler::shape (int k, double s) noexcept
{
    // Chebyshev polynomials without their constant and linear terms, so silence stays at zero: 4
    // s^3 - 3 s leaves 4 s^3.
    const double s2 = s * s;

    switch (k)
    {
        case 2:  return 2.0 * s2;
        case 3:  return 4.0 * s2 * s;
        case 4:  return 8.0 * s2 * s2 - 8.0 * s2;
        case 5:  return 16.0 * s2 * s2 * s - 20.0 * s2 * s;
        default: return s;
    }
}

void OverdriveOversampler::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (factor < minFactor || factor > maxFactor)
        return;

    const int raise = 2 * factor;
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < juce::jmin (maxChannels, buffer.getNumChannels()); ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        auto& up = upState[(size_t) ch];
        auto& down = downState[(size_t) ch];

        for (int i = 0; i < n; ++i)
        {
            // One input sample followed by raise - 1 zeros, scaled to keep the level.
            double kept = 0.0;

            // Both filters are recursive, so they must run at every raised step although one
            // output per group is kept.
            for (int j = 0; j < raise; ++j)
            {
                const double raised = lowPass.process (j == 0 ? (double) samples[i] * raise : 0.0, up);
                const double filtered = lowPass.process (shape (factor, raised), down);

                if (j == 0)
                    kept = filtered;
            }

            // A NaN would circulate in the recursive states for good, so both are cleared.
            if (! std::isfinite (kept))
            {
                up.reset();
                down.reset();
                kept = 0.0;
            }

            samples[i] = (float) kept;
        }
    }
}
