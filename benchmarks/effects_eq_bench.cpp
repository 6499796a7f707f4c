// The filter-design effects per sample (one stereo frame) through their whole audio callback at
// 48 kHz in blocks of 512: the dynamic filter, the parametric equaliser and the graphic equaliser,
// each at its defaults and with every band at work.

#include "EffectBench.h"
#include "effects/DynFilterProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/ParametricEQProcessor.h"

namespace
{
using bench::runEffectOf;

void BM_DynamicFilterDefaults (benchmark::State& state)
{
    runEffectOf<DynFilterProcessor> (state, {});
}

void BM_ParametricEQDefaults (benchmark::State& state)
{
    runEffectOf<ParametricEQProcessor> (state, {});
}

void BM_ParametricEQEveryBand (benchmark::State& state)
{
    runEffectOf<ParametricEQProcessor> (state, [] (ParametricEQProcessor& eq) {
        const float freqs[] = { 120.0f, 700.0f, 2500.0f, 8000.0f };

        for (int b = 0; b < ParametricEQProcessor::numBands; ++b)
        {
            eq.getBand (b).getParam (DynFilterProcessor::freqIndex)->setPlainValue (freqs[b]);
            eq.getBand (b).getParam (DynFilterProcessor::gainIndex)->setPlainValue (b % 2 == 0 ? 6.0f : -6.0f);
            eq.getBand (b).getParam (DynFilterProcessor::resIndex)->setPlainValue (400.0f);
        }
    });
}

void BM_GraphicEQDefaults (benchmark::State& state)
{
    runEffectOf<GraphicEQProcessor> (state, {});
}

void BM_GraphicEQEveryBand (benchmark::State& state)
{
    runEffectOf<GraphicEQProcessor> (state, [] (GraphicEQProcessor& eq) {
        for (int k = 0; k < GraphicEQProcessor::bandCount; ++k)
            eq.getParam (GraphicEQProcessor::firstBandIndex + k)->setPlainValue (k % 2 == 0 ? 3.0f : -3.0f);
    });
}
} // namespace

BENCHMARK (BM_DynamicFilterDefaults);
BENCHMARK (BM_ParametricEQDefaults);
BENCHMARK (BM_ParametricEQEveryBand);
BENCHMARK (BM_GraphicEQDefaults);
BENCHMARK (BM_GraphicEQEveryBand);
