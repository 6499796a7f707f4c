#include "synth/dsp/WaveGeneratorSideBySide.h"

#include "synth/dsp/SineTable.h"

#include <algorithm>

void WaveGenerator::renderTogether (WaveGenerator* const* generators, int count,
                                    juce::AudioBuffer<float>& out, int numSamples, int startSample) noexcept
{
    bool together = FERVOR_BLEP_GROUPS && count >= 2 && count <= maxTogether
                 && numSamples > 0 && startSample >= 0 && startSample + numSamples <= out.getNumSamples();

    for (int k = 0; together && k < count; ++k)
        together = numSamples <= (int) generators[k]->workBuffer.size();

    if (! together)
    {
        for (int k = 0; k < count; ++k)
            generators[k]->render (out, numSamples, startSample);

        return;
    }

    // Each generator makes its block as render() does, except for what it leaves to the lanes;
    // then the lanes run, and the blocks are added in the generators' order, as one after
    // another would add them.
    SideBySide lanes;
    BlockGains gains[maxTogether];
    bool sounding[maxTogether] {};

    for (int k = 0; k < count; ++k)
    {
        auto& g = *generators[k];
        g.lastOutput[0] = g.lastOutput[1] = 0.0f;
        sounding[k] = g.beginWave (numSamples, gains[k]);

        if (sounding[k])
            g.makeChunk (numSamples, &lanes);
    }

    lanes.finish (numSamples);

    for (int k = 0; k < count; ++k)
    {
        auto& g = *generators[k];

        if (sounding[k])
        {
            g.addChunk (out, gains[k], numSamples, startSample, 0, numSamples);
            g.endWave (gains[k]);
        }

        g.addRestartTail (out, numSamples, startSample);
    }
}

#if FERVOR_BLEP_GROUPS
/** The lanes' loop for lanes [0, numLanes), the sines in the first numSines: the arithmetic of
    each generator's own loops, lane by lane (a steady sine's phase step and table read, then
    JuceBiquad::processSample), so every lane's samples are the same to the bit. */
template <int numLanes, int numSines>
void WaveGenerator::SideBySide::runLanes (float* const* samples, JuceBiquad** filters, int n) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    static_assert (numLanes >= 1 && numLanes <= 4 && numSines >= 0 && numSines <= numLanes, "one lane per vector element");

    alignas (16) float c[5][4] {}, v1s[4] {}, v2s[4] {}, phases[4] {}, steps[4] {}, lasts[4] {};
    alignas (16) std::uint32_t isSine[4] {};

    for (int k = 0; k < numLanes; ++k)
    {
        const auto& f = *filters[k];
        const float coefficients[5] = { f.c0, f.c1, f.c2, f.c3, f.c4 };

        for (int j = 0; j < 5; ++j)
            c[j][k] = coefficients[j];

        v1s[k] = f.v1;
        v2s[k] = f.v2;
        phases[k] = lanes[k].phase;
        steps[k] = lanes[k].step;
        lasts[k] = lanes[k].tail[2];
        isSine[k] = k < numSines ? ~0u : 0u;
        jassert (lanes[k].sine == (k < numSines));
    }

    const auto c0 = _mm_load_ps (c[0]), c1 = _mm_load_ps (c[1]), c2 = _mm_load_ps (c[2]);
    const auto c3 = _mm_load_ps (c[3]), c4 = _mm_load_ps (c[4]);
    const auto sineMask = _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (isSine)));
    const auto step = _mm_load_ps (steps);
    const auto period = _mm_set1_ps (twoPi);
    const auto tableLength = _mm_set1_ps ((float) sinetable::size);
    const float* table = sinetable::get().data();

    auto v1 = _mm_load_ps (v1s), v2 = _mm_load_ps (v2s), p = _mm_load_ps (phases);
    auto beforeBeforeLast = _mm_setzero_ps(), beforeLast = _mm_setzero_ps(), last = _mm_load_ps (lasts);

    for (int i = 0; i < n; ++i)
    {
        // (Built in registers: four narrow stores read back as one vector would stall.)
        const auto given = [&] (int k) { return k >= numSines && k < numLanes ? samples[k][i] : 0.0f; };
        auto in = _mm_setr_ps (given (0), given (1), given (2), given (3));

        if constexpr (numSines > 0)
        {
            // The plain phase step (one compare-and-subtract) and the table read; the other
            // lanes' phase stays at 0 and their value is not taken.
            const auto x = _mm_add_ps (step, p);
            p = _mm_sub_ps (x, _mm_and_ps (_mm_cmpge_ps (x, period), period));

            const auto u = _mm_mul_ps (_mm_div_ps (p, period), tableLength);
            const auto whole = _mm_cvttps_epi32 (u);
            alignas (16) std::int32_t index[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);

            const auto entry = [&] (int k, int offset) { return k < numSines ? table[index[k] + offset] : 0.0f; };
            const auto av = _mm_setr_ps (entry (0, 0), entry (1, 0), entry (2, 0), entry (3, 0));
            const auto bv = _mm_setr_ps (entry (0, 1), entry (1, 1), entry (2, 1), entry (3, 1));
            const auto sineValue = _mm_add_ps (av, _mm_mul_ps (_mm_sub_ps (bv, av),
                                                               _mm_sub_ps (u, _mm_cvtepi32_ps (whole))));
            if constexpr (numSines == numLanes)
                in = sineValue;
            else
                in = _mm_or_ps (_mm_and_ps (sineMask, sineValue), _mm_andnot_ps (sineMask, in));

            beforeBeforeLast = beforeLast;
            beforeLast = last;
            last = in;
        }

        const auto y = _mm_add_ps (_mm_mul_ps (c0, in), v1);
        v1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c1, in), _mm_mul_ps (c3, y)), v2);
        v2 = _mm_sub_ps (_mm_mul_ps (c2, in), _mm_mul_ps (c4, y));

        alignas (16) float outs[4];
        _mm_store_ps (outs, y);

        for (int k = 0; k < numLanes; ++k)
            samples[k][i] = outs[k];
    }

    alignas (16) float tails[3][4];
    _mm_store_ps (v1s, v1);
    _mm_store_ps (v2s, v2);
    _mm_store_ps (phases, p);
    _mm_store_ps (tails[0], beforeBeforeLast);
    _mm_store_ps (tails[1], beforeLast);
    _mm_store_ps (tails[2], last);

    for (int k = 0; k < numLanes; ++k)
    {
        filters[k]->v1 = v1s[k];
        filters[k]->v2 = v2s[k];

        auto& lane = lanes[k];
        lane.phase = phases[k];

        for (int j = 0; j < 3; ++j)
            lane.tail[j] = tails[j][k];
    }
}

template <int numLanes, int numSines>
void WaveGenerator::SideBySide::runLanes (float* const* samples, JuceBiquad** filters, int n, int sines) noexcept
{
    if constexpr (numSines > 0)
        if (sines != numSines)
            return runLanes<numLanes, numSines - 1> (samples, filters, n, sines);

    runLanes<numLanes, numSines> (samples, filters, n);
}
#endif

void WaveGenerator::SideBySide::finish (int n) noexcept
{
   #if FERVOR_BLEP_GROUPS
    if (count == 0)
        return;

    // The sines take the first lanes (each lane is on its own, so their order does not matter;
    // std::stable_partition would ask for a buffer).
    int sines = 0;

    for (int k = 0; k < count; ++k)
        if (lanes[k].sine)
            std::swap (lanes[k], lanes[sines++]);

    float* samples[maxTogether] {};
    JuceBiquad* filters[maxTogether] {};

    for (int k = 0; k < count; ++k)
    {
        samples[k] = lanes[k].owner->workBuffer.data();
        filters[k] = &lanes[k].owner->outputFilter;
    }

    switch (count)
    {
        case 1:  runLanes<1, 1> (samples, filters, n, sines); break;
        case 2:  runLanes<2, 2> (samples, filters, n, sines); break;
        case 3:  runLanes<3, 3> (samples, filters, n, sines); break;
        default: runLanes<4, 4> (samples, filters, n, sines); break;
    }

    // Each generator ends its block as its own loops end it.
    for (int k = 0; k < count; ++k)
    {
        auto& lane = lanes[k];
        auto& g = *lane.owner;

        if (! lane.sine)
        {
            g.outputFilter.endBlock();
            continue;
        }

        const int m = juce::jmin (n, 3);
        g.corrector.rememberBlockEnd (lane.tail + 3 - m, m);
        g.finishFiltered (g.outputFilter, lane.tail + 3 - m, n, lane.phase, lane.phase, lane.phase);
    }
   #else
    juce::ignoreUnused (n);
   #endif
}
