#pragma once

#include "effects/dsp/PoleFilter.h"

/** Chebyshev type II (inverse Chebyshev) designs: a flat pass band and an equiripple stop band
    that never rises above -stop dB, the cutoff being the stop band's edge. A shelf of power gain
    g^2 is flat across its shelf band; beyond the cutoff (its stop band) its power gain stays
    within 10^(-stop / 10) (g^2 - 1) of 1. */
namespace Dsp::ChebyshevII
{
constexpr int maxOrder = 50;

struct AnalogLowPass
{
    static constexpr int maxOrder = ChebyshevII::maxOrder;
    static constexpr bool isShelf = false;
    static constexpr unsigned shapeSlots = shapeStop;
    static const char* getFamilyName() noexcept { return "Chebyshev II"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

struct AnalogLowShelf
{
    static constexpr int maxOrder = ChebyshevII::maxOrder;
    static constexpr bool isShelf = true;
    static constexpr unsigned shapeSlots = shapeStop;
    static const char* getFamilyName() noexcept { return "Chebyshev II"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

namespace Design
{
    template <int MaxOrder = maxOrder> using LowPass = PoleFilterDesign<AnalogLowPass, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using HighPass = PoleFilterDesign<AnalogLowPass, Transform::highPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandPass = PoleFilterDesign<AnalogLowPass, Transform::bandPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandStop = PoleFilterDesign<AnalogLowPass, Transform::bandStop, MaxOrder>;
    template <int MaxOrder = maxOrder> using LowShelf = PoleFilterDesign<AnalogLowShelf, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using HighShelf = PoleFilterDesign<AnalogLowShelf, Transform::highPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandShelf = PoleFilterDesign<AnalogLowShelf, Transform::bandPass, MaxOrder>;
} // namespace Design

} // namespace Dsp::ChebyshevII
