// The modulated and rhythmic effects per stereo sample at their defaults, each run through its full
// audio callback at 48 kHz in blocks of 512 with the shared transport moving (120 bpm, 4/4). The
// glitch machine is measured twice: at its defaults (every probability 0, no repeats) and with a
// glitch firing on every step.

#include "EffectBench.h"

#include "effects/ChorusProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/SkewboxProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using bench::runEffect;

template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

void BM_Flanger (benchmark::State& state)          { runEffect (state, make<FlangerProcessor>); }
void BM_Chorus (benchmark::State& state)           { runEffect (state, make<ChorusProcessor>); }
void BM_Reverb (benchmark::State& state)           { runEffect (state, make<ReverbProcessor>); }
void BM_GlitchMachine (benchmark::State& state)    { runEffect (state, make<GlitchProcessor>); }
void BM_EnvelopeFollower (benchmark::State& state) { runEffect (state, make<EnvFollowerProcessor>); }
void BM_Skewbox (benchmark::State& state)          { runEffect (state, make<SkewboxProcessor>); }

void BM_GlitchMachineFiring (benchmark::State& state)
{
    runEffect (state, []
    {
        auto glitch = std::make_unique<GlitchProcessor>();

        for (int step = 0; step < ChanceSequence::numSteps; ++step)
            glitch->sequence.setProbability (step, 1.0f);

        return std::unique_ptr<InternalPlugin> (std::move (glitch));
    });
}
} // namespace

BENCHMARK (BM_Flanger);
BENCHMARK (BM_Chorus);
BENCHMARK (BM_Reverb);
BENCHMARK (BM_GlitchMachine);
BENCHMARK (BM_GlitchMachineFiring);
BENCHMARK (BM_EnvelopeFollower);
BENCHMARK (BM_Skewbox);
