#pragma once

#include "effects/dsp/PoleFilter.h"

/** Butterworth designs: the flattest pass band there is, -3 dB at the cutoff (at the band edges
    of band designs). A shelf passes half its gain (in dB) at its cutoff. */
namespace Dsp::Butterworth
{
constexpr int maxOrder = 50;

struct AnalogLowPass
{
    static constexpr int maxOrder = Butterworth::maxOrder;
    static constexpr bool isShelf = false;
    static constexpr unsigned shapeSlots = shapeNone;
    static const char* getFamilyName() noexcept { return "Butterworth"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

struct AnalogLowShelf
{
    static constexpr int maxOrder = Butterworth::maxOrder;
    static constexpr bool isShelf = true;
    static constexpr unsigned shapeSlots = shapeNone;
    static const char* getFamilyName() noexcept { return "Butterworth"; }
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

} // namespace Dsp::Butterworth
