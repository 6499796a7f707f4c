#pragma once

#include "effects/dsp/PoleFilter.h"

/** Bessel (Thomson) designs: the flattest group delay in the pass band, so waveforms keep their
    shape; a gentle fall, -3 dB at the cutoff (at the band edges of band designs). */
namespace Dsp::Bessel
{
constexpr int maxOrder = 25;

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeNone>
{
    static const char* getFamilyName() noexcept { return "Bessel"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassDesigns<AnalogLowPass>;

} // namespace Dsp::Bessel
