// The delay family and the rhythm effects per stereo sample at their defaults (see EffectBench.h
// for the set-up). The stutter is measured at its defaults (a grain looping over the input) and
// the chance gate with every step drawing at an even chance.

#include "EffectBench.h"

#include "effects/DelayProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VibratoProcessor.h"

namespace
{
using bench::runEffect;

template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

void BM_Delay (benchmark::State& state)   { runEffect (state, make<DelayProcessor>); }
void BM_Vibrato (benchmark::State& state) { runEffect (state, make<VibratoProcessor>); }
void BM_Stutter (benchmark::State& state) { runEffect (state, make<StutterProcessor>); }
void BM_Tremolo (benchmark::State& state) { runEffect (state, make<TremoloProcessor>); }

void BM_ChanceGate (benchmark::State& state)
{
    runEffect (state, []
    {
        auto gate = std::make_unique<GaterProcessor>();

        for (int step = 0; step < ChanceSequence::numSteps; ++step)
            gate->sequence.setProbability (step, 0.5f);

        return std::unique_ptr<InternalPlugin> (std::move (gate));
    });
}
} // namespace

BENCHMARK (BM_Delay);
BENCHMARK (BM_Vibrato);
BENCHMARK (BM_Stutter);
BENCHMARK (BM_Tremolo);
BENCHMARK (BM_ChanceGate);
