#pragma once

#include "effects/dsp/PoleFilter.h"

/** Bessel (Thomson) designs: the flattest group delay in the pass band, so waveforms keep their
    shape; a gentle fall, -3 dB at the cutoff (at the band edges of band designs). */
namespace Dsp::Bessel
{
constexpr int maxOrder = 25;

struct AnalogLowPass
{
    static constexpr int maxOrder = Bessel::maxOrder;
    static constexpr bool isShelf = false;
    static constexpr unsigned shapeSlots = shapeNone;
    static const char* getFamilyName() noexcept { return "Bessel"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

namespace Design
{
    template <int MaxOrder = maxOrder> using LowPass = PoleFilterDesign<AnalogLowPass, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using HighPass = PoleFilterDesign<AnalogLowPass, Transform::highPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandPass = PoleFilterDesign<AnalogLowPass, Transform::bandPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandStop = PoleFilterDesign<AnalogLowPass, Transform::bandStop, MaxOrder>;
} // namespace Design

} // namespace Dsp::Bessel
