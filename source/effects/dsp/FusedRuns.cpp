/*
 * Filters samples in place through one biquad section, for one channel or for two in a single
 * loop, in code compiled for the fused multiply-add instructions. A flag filled in during static
 * initialisation tells callers whether the processor has them. The public overloads pass straight
 * to two templates, which work on local copies of the history and hand it back at the end.
 */
#include "effects/dsp/FusedRuns.h"

// The runs are built for processors with fused multiply-add and chosen at run time; where the
// compiler cannot do that, available() is false and they are never called.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #define FERVOR_FUSED_RUNS 1
 #define FERVOR_FUSED_TARGET __attribute__ ((target ("fma")))
#else
 #define FERVOR_FUSED_RUNS 0
 #define FERVOR_FUSED_TARGET
#endif

namespace Dsp::FusedRuns
{
namespace
{
    bool detect() noexcept
    {
       #if FERVOR_FUSED_RUNS
        // This runs during static initialisation, perhaps before the runtime has filled in its
        // processor data, so the data is set up here first.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("fma") != 0;
       #else
        return false;
       #endif
    }

    template <typename Sample>
    FERVOR_FUSED_TARGET void runOne (Sample* data, int numSamples, const Biquad& s, DirectFormI& state) noexcept
    {
        // With double samples, a write to data might alias s or state as far as the compiler can
        // tell; local copies can stay in registers.
        const Biquad c = s;
        auto st = state;

        for (int i = 0; i < numSamples; ++i)
            data[i] = static_cast<Sample> (st.processFused (static_cast<double> (data[i]), c));

        state = st;
    }

    template <typename Sample>
    FERVOR_FUSED_TARGET void runTwo (Sample* first, Sample* second, int numSamples, const Biquad& s,
                                     DirectFormI& firstState, DirectFormI& secondState) noexcept
    {
        const Biquad c = s;
        auto st1 = firstState;
        auto st2 = secondState;

        for (int i = 0; i < numSamples; ++i)
        {
            first[i] = static_cast<Sample> (st1.processFused (static_cast<double> (first[i]), c));
            second[i] = static_cast<Sample> (st2.processFused (static_cast<double> (second[i]), c));
        }

        // The two histories must be separate objects, or this second store would overwrite the
        // first.
        firstState = st1;
        secondState = st2;
    }
}

const bool hasFusedMultiplyAdd = detect();

void run (float* data, int n, const Biquad& s, DirectFormI& state) noexcept { runOne (data, n, s, state); }
void run (double* data, int n, const Biquad& s, DirectFormI& state) noexcept { runOne (data, n, s, state); }

void run (float* first, float* second, int n, const Biquad& s, DirectFormI& firstState, DirectFormI& secondState) noexcept
{
    runTwo (first, second, n, s, firstState, secondState);
}

void run (double* first, double* second, int n, const Biquad& s, DirectFormI& firstState, DirectFormI& secondState) noexcept
{
    runTwo (first, second, n, s, firstState, secondState);
}

} // namespace Dsp::FusedRuns
