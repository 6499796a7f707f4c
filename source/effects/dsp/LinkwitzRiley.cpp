/*
 * Designs the three second-order sections of a crossover point and evaluates their responses. All
 * three must get the same frequency and Q, or the squared low-pass and high-pass would no longer
 * add up to the all-pass.
 */
#include "effects/dsp/LinkwitzRiley.h"

#include "effects/dsp/RBJ.h"

namespace Dsp
{
namespace
{
    constexpr double butterworthQ = 0.70710678118654752440;
}

void LinkwitzRileySplit::setup (double sampleRate, double frequency) noexcept
{
    RBJ::LowPass low;
    RBJ::HighPass high;
    RBJ::AllPass all;
    low.setup (sampleRate, frequency, butterworthQ);
    high.setup (sampleRate, frequency, butterworthQ);
    all.setup (sampleRate, frequency, butterworthQ);

    lowPass = low[0];
    highPass = high[0];
    allPass = all[0];
}

complex_t LinkwitzRileySplit::lowPassResponse (double normalizedFrequency) const noexcept
{
    const auto h = lowPass.response (normalizedFrequency);
    // Squared because the section runs twice: at the crossover 0.7071 becomes 0.5, or -6 dB.
    return h * h;
}

complex_t LinkwitzRileySplit::highPassResponse (double normalizedFrequency) const noexcept
{
    const auto h = highPass.response (normalizedFrequency);
    return h * h;
}

complex_t LinkwitzRileySplit::allPassResponse (double normalizedFrequency) const noexcept
{
    return allPass.response (normalizedFrequency);
}

} // namespace Dsp
