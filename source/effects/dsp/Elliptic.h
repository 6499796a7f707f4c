#pragma once

#include "effects/dsp/PoleFilter.h"

/** Elliptic (Cauer) designs: equiripple in both bands, the steepest transition for an order. The
    pass band swings by the ripple setting up to the cutoff; the stop band begins
    transitionOctaves (rolloff) above the cutoff (on the prewarped scale) and stays below the
    attenuation that order, ripple and transition width allow together: a wider transition buys
    more attenuation. */
namespace Dsp::Elliptic
{
constexpr int maxOrder = 50;

/** The width of the transition band in octaves, 2^(rolloff / 4): from a sixteenth of an octave
    (rolloff -16) through one octave (0) to two octaves (4). */
double transitionOctaves (double rolloff) noexcept;

struct AnalogLowPass
{
    static constexpr int maxOrder = Elliptic::maxOrder;
    static constexpr bool isShelf = false;
    static constexpr unsigned shapeSlots = shapeRipple | shapeRolloff;
    static const char* getFamilyName() noexcept { return "Elliptic"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

namespace Design
{
    template <int MaxOrder = maxOrder> using LowPass = PoleFilterDesign<AnalogLowPass, Transform::lowPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using HighPass = PoleFilterDesign<AnalogLowPass, Transform::highPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandPass = PoleFilterDesign<AnalogLowPass, Transform::bandPass, MaxOrder>;
    template <int MaxOrder = maxOrder> using BandStop = PoleFilterDesign<AnalogLowPass, Transform::bandStop, MaxOrder>;
} // namespace Design

} // namespace Dsp::Elliptic
