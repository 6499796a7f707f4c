#include "effects/dsp/DynamicsCurve.h"

// The block form is built three times where the compiler can choose at run time: for processors
// with 512-bit or 256-bit vectors and for any other. None uses fused multiply-add, so all give the
// same gains.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define FERVOR_CURVE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define FERVOR_CURVE_CLONES
#endif

namespace dynamics
{
FERVOR_CURVE_CLONES void Curve::gainsFor (const float* levels, float* gains, int numSamples) const noexcept
{
    int resting = 0;

    for (int i = 0; i < numSamples; ++i)
        resting += (int) ((levels[i] < restBelow) | (restAbove > 0.0f && levels[i] > restAbove));

    if (neutral || resting == numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            gains[i] = 1.0f;

        return;
    }

    constexpr float dbPerOctave = 6.0205999133f;          // 20 log10 (2)
    constexpr float octavesPerDb = 0.1660964047f;         // log2 (10) / 20

    for (int i = 0; i < numSamples; ++i)
    {
        const auto level = levels[i];
        const bool audible = level > 0.0f;
        const auto db = dbPerOctave * fastLog2 (select (audible, level, 1.0f));
        const auto levelDb = select (audible & (db > floorDb), db, floorDb);
        const auto change = changeAt (levelDb);
        const auto gain = fastExp2 (-change * octavesPerDb);
        gains[i] = select (change < silencingChangeDb, gain, 0.0f);
    }
}
} // namespace dynamics
