#pragma once

#include "effects/dsp/PoleFilter.h"

/** Legendre (Papoulis' optimum "L") designs: the steepest fall at the cutoff that a monotonic
    pass band allows, steeper than Butterworth of the same order; -3 dB at the cutoff (at the band
    edges of band designs). */
namespace Dsp::Legendre
{
constexpr int maxOrder = 25;

struct AnalogLowPass
{
    static constexpr int maxOrder = Legendre::maxOrder;
    static constexpr bool isShelf = false;
    static constexpr unsigned shapeSlots = shapeNone;
    static const char* getFamilyName() noexcept { return "Legendre"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

namespace Design
{
    template <int MaxOrder = maxOrder> using LowPass = PoleFilterDesign<AnalogLowPass, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using HighPass = PoleFilterDesign<AnalogLowPass, Transform::highPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandPass = PoleFilterDesign<AnalogLowPass, Transform::bandPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandStop = PoleFilterDesign<AnalogLowPass, Transform::bandStop, MaxOrder>;
} // namespace Design

} // namespace Dsp::Legendre
