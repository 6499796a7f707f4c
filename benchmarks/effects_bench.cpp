// The whole filter stage per sample (stereo frame), embedded as the synth voices and effects
// embed it: LFO sweep on, so every block sets a new cutoff that the design glides to.

#include "EffectBench.h"
#include "effects/AutoFilterProcessor.h"

namespace
{
void BM_AutoFilterStage (benchmark::State& state)
{
    bench::runEffectOf<AutoFilterProcessor> (state, [] (AutoFilterProcessor& stage) {
        stage.getParam (AutoFilterProcessor::lfoFreqIndex)->setPlainValue (4.0f);
    });
}
} // namespace

BENCHMARK (BM_AutoFilterStage);
