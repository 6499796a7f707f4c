#pragma once

#include "effects/dsp/Cascade.h"
#include "effects/dsp/ParamInfo.h"

/** Single sections placed by hand: a real pole with a real zero, or a conjugate pole pair with a
    conjugate zero pair, in the z-plane. Each is scaled so that its loudest frequency passes at
    0 dB: a pole near the unit circle makes a narrow resonance, not a blast. Poles stay inside
    radius 0.9999. These designs have no frequency slot. */
namespace Dsp::Custom
{
struct OnePole : Cascade<1>
{
    void setup (double poleReal, double zeroReal) noexcept;
};

struct TwoPole : Cascade<1>
{
    void setup (double poleRho, double poleTheta, double zeroRho, double zeroTheta) noexcept;
};

namespace Design
{
    // Slot 0 is the sample rate (kept for the kit's interface; the sections do not depend on it).

    struct OnePole : Custom::OnePole
    {
        static constexpr int NumParams = 3;
        static Kind getKind() noexcept { return kindOther; }
        static const char* getName() noexcept { return "Custom One-Pole"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[1], p[2]); }
    };

    struct TwoPole : Custom::TwoPole
    {
        static constexpr int NumParams = 5;
        static Kind getKind() noexcept { return kindOther; }
        static const char* getName() noexcept { return "Custom Two-Pole"; }
        static ParamInfo getParamInfo (int index);
        void setParams (const Params& p) noexcept { setup (p[1], p[2], p[3], p[4]); }
    };
} // namespace Design

} // namespace Dsp::Custom
