// The effects with a cost budget, each per stereo sample at its defaults through its full audio
// callback (see EffectBench.h), beside the reference voice's cost per sample in the same run:
// limiter, reverb, delay, compressor, and the convolution with a two-second stereo response at
// zero latency.

#include "EffectBench.h"
#include "TwoSecondResponse.h"

#include "effects/CompressorProcessor.h"
#include "effects/ConvolutionProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/ReverbProcessor.h"

namespace
{
using bench::runEffect;

template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

void BM_BudgetLimiter (benchmark::State& state)    { runEffect (state, make<LimiterProcessor>); }
void BM_BudgetReverb (benchmark::State& state)     { runEffect (state, make<ReverbProcessor>); }
void BM_BudgetDelay (benchmark::State& state)      { runEffect (state, make<DelayProcessor>); }
void BM_BudgetCompressor (benchmark::State& state) { runEffect (state, make<CompressorProcessor>); }

void BM_BudgetConvolution (benchmark::State& state)
{
    const bench::TwoSecondResponse response;

    runEffect (state, [&response]
    {
        // Loaded before prepare, which builds the response for the first block.
        auto convolution = std::make_unique<ConvolutionProcessor>();
        convolution->loadImpulseResponse (response.file);
        return std::unique_ptr<InternalPlugin> (std::move (convolution));
    },
    [&state] (InternalPlugin& effect) { state.counters["latency"] = effect.getLatencySamples(); });
}
} // namespace

BENCHMARK (BM_BudgetLimiter);
BENCHMARK (BM_BudgetReverb);
BENCHMARK (BM_BudgetDelay);
BENCHMARK (BM_BudgetCompressor);
BENCHMARK (BM_BudgetConvolution);
