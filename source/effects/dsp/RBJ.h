/*
 * Offers nine one-section filters in two layers. A call to setParams on a Design class unpacks the
 * slots into the raw class's setup, which computes the coefficients and passes them through
 * BiquadBase to the single stage of the cascade. None of these classes keeps its parameters, so
 * every call computes the whole section again, and changing one value means passing them all.
 */
#pragma once

#include "effects/dsp/Cascade.h"
#include "effects/dsp/ParamInfo.h"

/** Single-biquad designs after Robert Bristow-Johnson's "Audio EQ Cookbook". Each raw class has
    a setup() taking native values; the classes in RBJ::Design add the parameter slots that
    FilterDesign and SmoothedFilterDesign drive. Out-of-range values are limited so that every
    setup gives a stable, finite section. */
namespace Dsp::RBJ
{
// Fixes the cascade at one stage and gives the designs a single way to write it. The constructor
// activates the stage but designs nothing, so a setup must run before the section has a response
// of its own.
class BiquadBase : public Cascade<1>
{
public:
    BiquadBase() noexcept { setNumStages (1); }

protected:
    // The denominator comes first, and a0 need not be 1: the designs pass it unscaled, for example
    // 1 + alpha. Swapping the two groups would still compile, since all six are doubles.
    void setCoefficients (double a0, double a1, double a2, double b0, double b1, double b2) noexcept
    {
        stage (0).setCoefficients (a0, a1, a2, b0, b1, b2);
    }
};

// Gain 1 at DC falling to 0 at Nyquist; a higher q means less damping and a stronger resonance
// around the cutoff.
struct LowPass : BiquadBase
{
    void setup (double sampleRate, double cutoffFrequency, double q) noexcept;
};

struct HighPass : BiquadBase
{
    void setup (double sampleRate, double cutoffFrequency, double q) noexcept;
};

/** Band-pass with constant skirt gain: the peak gain equals the section's Q. */
struct BandPass1 : BiquadBase
{
    void setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept;
};

/** Band-pass with a constant 0 dB peak gain. */
struct BandPass2 : BiquadBase
{
    void setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept;
};

// Cancels the centre frequency completely and returns to gain 1 at DC and Nyquist; the bandwidth
// sets how wide the notch is.
struct BandStop : BiquadBase
{
    void setup (double sampleRate, double centerFrequency, double bandWidthOctaves) noexcept;
};

// Reaches gainDb at DC and 0 dB at Nyquist. A slope too steep for the chosen gain is limited in
// setup rather than rejected.
struct LowShelf : BiquadBase
{
    void setup (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope) noexcept;
};

// The counterpart of LowShelf, with gainDb at Nyquist and 0 dB at DC.
struct HighShelf : BiquadBase
{
    void setup (double sampleRate, double cutoffFrequency, double gainDb, double shelfSlope) noexcept;
};

/** Peaking band: gainDb at the centre, 0 dB far from it. */
struct BandShelf : BiquadBase
{
    void setup (double sampleRate, double centerFrequency, double gainDb, double bandWidthOctaves) noexcept;
};

// Leaves every magnitude unchanged and turns only the phase; q sets how quickly it turns around
// phaseFrequency.
struct AllPass : BiquadBase
{
    void setup (double sampleRate, double phaseFrequency, double q) noexcept;
};

namespace Design
{
    // Every design: NumParams, getKind(), getName(), getParamInfo (slot), setParams (params).
    // Slot 0 is the sample rate, slot 1 the cutoff or centre frequency.

    struct LowPass : RBJ::LowPass
    {
        // Must equal the number of slots that setParams reads and getParamInfo describes; here
        // they are 0 to 2.
        static constexpr int NumParams = 3;
        static Kind getKind() noexcept { return kindLowPass; }
        static const char* getName() noexcept { return "RBJ Low Pass"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };

    struct HighPass : RBJ::HighPass
    {
        static constexpr int NumParams = 3;
        static Kind getKind() noexcept { return kindHighPass; }
        static const char* getName() noexcept { return "RBJ High Pass"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };

    struct BandPass1 : RBJ::BandPass1
    {
        static constexpr int NumParams = 3;
        static Kind getKind() noexcept { return kindBandPass; }
        static const char* getName() noexcept { return "RBJ Band Pass 1"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };

    struct BandPass2 : RBJ::BandPass2
    {
        static constexpr int NumParams = 3;
        // Both band passes report the same kind, so only the name tells them apart.
        static Kind getKind() noexcept { return kindBandPass; }
        static const char* getName() noexcept { return "RBJ Band Pass 2"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };

    struct BandStop : RBJ::BandStop
    {
        static constexpr int NumParams = 3;
        static Kind getKind() noexcept { return kindBandStop; }
        static const char* getName() noexcept { return "RBJ Band Stop"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };

    struct LowShelf : RBJ::LowShelf
    {
        static constexpr int NumParams = 4;
        static Kind getKind() noexcept { return kindLowShelf; }
        static const char* getName() noexcept { return "RBJ Low Shelf"; }
        static ParamInfo getParamInfo (int index);
        // Four slots: p[2] is the gain in dB and p[3] the slope, in the order getParamInfo
        // describes them.
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2], p[3]); }
    };

    struct HighShelf : RBJ::HighShelf
    {
        static constexpr int NumParams = 4;
        static Kind getKind() noexcept { return kindHighShelf; }
        static const char* getName() noexcept { return "RBJ High Shelf"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2], p[3]); }
    };

    struct BandShelf : RBJ::BandShelf
    {
        static constexpr int NumParams = 4;
        static Kind getKind() noexcept { return kindBandShelf; }
        static const char* getName() noexcept { return "RBJ Band Shelf"; }
        static ParamInfo getParamInfo (int index);
        // Here p[3] is a bandwidth in octaves, where the other two shelves take a slope.
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2], p[3]); }
    };

    struct AllPass : RBJ::AllPass
    {
        static constexpr int NumParams = 3;
        // An all-pass has no pass, stop or shelf band, so it reports the general kind.
        static Kind getKind() noexcept { return kindOther; }
        static const char* getName() noexcept { return "RBJ All Pass"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[0], p[1], p[2]); }
    };
} // namespace Design

} // namespace Dsp::RBJ
