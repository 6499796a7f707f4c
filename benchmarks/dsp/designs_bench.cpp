// Filter kit designs: cost per stereo sample of each family's audio design (smoothed, two
// channels, direct form I) at order 4, steady and with every sample in a glide, and the cost of
// one redesign: a new cutoff (the prototype kept) and a new shape (the prototype designed again).

#include "effects/dsp/Dsp.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>

namespace
{
namespace Cat = Dsp::Catalogue;

constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

/** A stereo block of noise, restored before every run so that filtering it again and again
    never drifts into silence. */
struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

        for (auto& ch : source)
            for (auto& v : ch)
                v = dist (rng);

        pointers = { data[0].data(), data[1].data() };
    }

    float* const* fresh() noexcept
    {
        data = source;
        return pointers.data();
    }

    std::array<std::array<float, blockSize>, 2> source {}, data {};
    std::array<float*, 2> pointers {};
};

std::unique_ptr<Dsp::Filter> makeDesign (int family, int type, int order, bool audio)
{
    auto f = audio ? Cat::createAudioDesign (family, type) : Cat::createDisplayDesign (family, type);
    f->setParamById (Dsp::idSampleRate, sampleRate);
    f->setParamById (Dsp::idFrequency, 1000.0);
    f->setParamById (Dsp::idOrder, (double) order);
    f->setParamById (Dsp::idBandwidthHz, 500.0);
    f->setParamById (Dsp::idRippleDb, 0.5);
    f->reset();
    return f;
}

void BM_AudioDesign_Steady (benchmark::State& state, int family, int type)
{
    auto filter = makeDesign (family, type, 4, true);
    StereoBlock block;

    for (auto _ : state)
    {
        filter->process (blockSize, block.fresh());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** A new cutoff every block: every sample is in a glide, with a redesign every 8 samples. */
void BM_AudioDesign_Gliding (benchmark::State& state, int family, int type)
{
    auto filter = makeDesign (family, type, 4, true);
    StereoBlock block;
    bool up = false;

    for (auto _ : state)
    {
        filter->setParamById (Dsp::idFrequency, (up = ! up) ? 4000.0 : 500.0);
        filter->process (blockSize, block.fresh());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** One redesign of the display form: of the slot given, alternating between two values. */
void BM_Redesign (benchmark::State& state, int family, int type, int order, Dsp::ParamID slot, double a, double b)
{
    auto filter = makeDesign (family, type, order, false);
    const int index = filter->findParamId (slot);
    bool up = false;

    for (auto _ : state)
    {
        filter->setParam (index, (up = ! up) ? a : b);
        benchmark::DoNotOptimize (filter->getParams());
    }

    state.SetItemsProcessed (state.iterations());
}
} // namespace

BENCHMARK_CAPTURE (BM_AudioDesign_Steady, RbjLowPass, Cat::rbjBiquad, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, ButterworthLowPass4, Cat::butterworth, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, ChebyshevILowPass4, Cat::chebyshevI, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, ChebyshevIILowPass4, Cat::chebyshevII, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, EllipticLowPass4, Cat::elliptic, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, BesselLowPass4, Cat::bessel, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, LegendreLowPass4, Cat::legendre, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, ButterworthBandPass4, Cat::butterworth, Cat::bandPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Steady, ChebyshevILowShelf4, Cat::chebyshevI, Cat::lowShelf);

BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, RbjLowPass, Cat::rbjBiquad, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, ButterworthLowPass4, Cat::butterworth, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, ChebyshevILowPass4, Cat::chebyshevI, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, ChebyshevIILowPass4, Cat::chebyshevII, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, EllipticLowPass4, Cat::elliptic, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, BesselLowPass4, Cat::bessel, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, LegendreLowPass4, Cat::legendre, Cat::lowPass);
BENCHMARK_CAPTURE (BM_AudioDesign_Gliding, ButterworthBandPass4, Cat::butterworth, Cat::bandPass);

// A new cutoff keeps the prototype; a new ripple or stop-band depth designs it again.
BENCHMARK_CAPTURE (BM_Redesign, ButterworthLowPass4Cutoff, Cat::butterworth, Cat::lowPass, 4, Dsp::idFrequency, 500.0, 4000.0);
BENCHMARK_CAPTURE (BM_Redesign, ButterworthLowPass50Cutoff, Cat::butterworth, Cat::lowPass, 50, Dsp::idFrequency, 500.0, 4000.0);
BENCHMARK_CAPTURE (BM_Redesign, ButterworthBandPass50Cutoff, Cat::butterworth, Cat::bandPass, 50, Dsp::idFrequency, 500.0, 4000.0);
BENCHMARK_CAPTURE (BM_Redesign, ChebyshevILowPass4Ripple, Cat::chebyshevI, Cat::lowPass, 4, Dsp::idRippleDb, 0.5, 1.0);
BENCHMARK_CAPTURE (BM_Redesign, ChebyshevIILowPass4Stop, Cat::chebyshevII, Cat::lowPass, 4, Dsp::idStopDb, 40.0, 48.0);
BENCHMARK_CAPTURE (BM_Redesign, EllipticLowPass4Cutoff, Cat::elliptic, Cat::lowPass, 4, Dsp::idFrequency, 500.0, 4000.0);
BENCHMARK_CAPTURE (BM_Redesign, EllipticLowPass4Ripple, Cat::elliptic, Cat::lowPass, 4, Dsp::idRippleDb, 0.5, 1.0);
BENCHMARK_CAPTURE (BM_Redesign, EllipticLowPass50Ripple, Cat::elliptic, Cat::lowPass, 50, Dsp::idRippleDb, 0.5, 1.0);
BENCHMARK_CAPTURE (BM_Redesign, BesselLowPass4Order, Cat::bessel, Cat::lowPass, 4, Dsp::idOrder, 4.0, 5.0);
BENCHMARK_CAPTURE (BM_Redesign, LegendreLowPass25Cutoff, Cat::legendre, Cat::lowPass, 25, Dsp::idFrequency, 500.0, 4000.0);
