#pragma once

#include <cmath>

namespace Dsp
{
/** The frequency (Hz) at step index of steps equal steps on the mel scale that start at 20 Hz
    and would reach about 20 kHz at index = steps. Equalisers place their bands and the points
    of their response curves with it. */
inline double melStepFrequency (double index, double steps) noexcept
{
    return 700.0 * (std::pow (10.0, (index / steps * 3785.165 + 31.748415) / 2595.0) - 1.0);
}
} // namespace Dsp
