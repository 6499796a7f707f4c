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

struct AnalogLowPass : AnalogPrototypeTraits<maxOrder, false, shapeRipple | shapeRolloff>
{
    static const char* getFamilyName() noexcept { return "Elliptic"; }
    static void design (const AnalogPrototype& prototype, AnalogLayout& layout) noexcept;
};

using Design = PassDesigns<AnalogLowPass>;

} // namespace Dsp::Elliptic
