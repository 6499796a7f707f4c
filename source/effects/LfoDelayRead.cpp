/*
 * Turns an LFO block into per-sample read rates for a delay ring, then smooths the jumps that hard
 * LFO steps leave in the delayed signal. Until prepare has sized the rate buffer, read returns at
 * once. In each block read comes first and correct follows on the same delayed samples. The last
 * scaled LFO value and the steps held back carry over to the next block.
 */
#include "effects/LfoDelayRead.h"

#include "effects/BlockViews.h"

#include <cmath>

// Room for one full take from the generator plus the steps held back, so correct can join both
// without growing the vector.
LfoDelayRead::LfoDelayRead()
    : taken ((size_t) (WaveGenerator::correctionCapacity + maxCarried))
{
    for (auto& corrector : correctors)
        corrector.reserve (WaveGenerator::correctionCapacity);
}

void LfoDelayRead::configureLfo (WaveGenProcessor& lfo)
{
    lfo.generator.setStereo (true);
    lfo.generator.setMode (WaveGenerator::recordOnly);
}

void LfoDelayRead::prepare (int maximumBlockSize)
{
    rates.setSize (2, juce::jmax (1, maximumBlockSize));
    rates.clear();
    lastLfo.fill (0.0);
    numCarried = 0;

    for (auto& corrector : correctors)
        corrector.clear();
}

void LfoDelayRead::read (VarispeedResampler& resampler, const juce::AudioBuffer<float>& ring,
                         juce::AudioBuffer<float>& lfoBlock, juce::AudioBuffer<float>& delayed, int n,
                         double lfoDepth, double previousDelay, double delay, int writeStart) noexcept
{
    n = juce::jmin (n, rates.getNumSamples(), lfoBlock.getNumSamples(), delayed.getNumSamples());
    const int length = ring.getNumSamples();

    if (n <= 0 || length <= 0 || lfoBlock.getNumChannels() < 2)
        return;

    // Extra read speed that closes the gap between the two delays within the block: from 100 to 90
    // samples over n = 10 it is 1, so the read runs at twice normal speed.
    const double glide = (previousDelay - delay) / n;
    double starts[2] {};

    for (int c = 0; c < 2; ++c)
    {
        float* lfo = lfoBlock.getWritePointer (c);
        float* rate = rates.getWritePointer (c);
        juce::FloatVectorOperations::multiply (lfo, (float) lfoDepth, n);

        double previous = lastLfo[(size_t) c];
        // fmod keeps the sign of its first argument, so a start before the ring's beginning is
        // wrapped by hand: 10 - 100 in a ring of 1000 gives -90, then 910.
        starts[c] = std::fmod (writeStart - previousDelay + previous, (double) length);

        if (starts[c] < 0.0)
            starts[c] += length;

        for (int k = 0; k < n; ++k)
        {
            rate[k] = (float) (lfo[k] - previous + 1.0 + glide);
            previous = lfo[k];
        }

        // Stored already scaled to samples, so a change of LFO depth is taken up by the next
        // block's first rate.
        lastLfo[(size_t) c] = previous;
    }

    const float* ratePointers[2] = { rates.getReadPointer (0), rates.getReadPointer (1) };
    auto target = leadingView (delayed, n);
    resampler.readVarispeed (ring, target, ratePointers, starts, n);
}

void LfoDelayRead::correct (WaveGenerator& generator, juce::AudioBuffer<float>& delayed, int n, float scale,
                            bool enabled) noexcept
{
    // Steps the last block held back come first (they are the older ones).
    std::copy (carried.begin(), carried.begin() + numCarried, taken.begin());
    const int total = numCarried + generator.getCorrector().takeCorrections (taken.data() + numCarried,
                                                                              (int) taken.size() - numCarried);
    numCarried = 0;

    if (! enabled || n <= 0)
        return;

    // An LFO step in the block's last sample moves the read from the next block's first sample
    // on: that one is measured with the next block.
    int ready = 0;

    for (int i = 0; i < total; ++i)
    {
        auto c = taken[(size_t) i];

        // Positions run negative into the block. With n = 64, a step at -61.5 gives 63 and is
        // handled now; one at -62.5 gives 64, so it is held back as 1.5 for the next block. Once
        // the carry array is full, further late steps are dropped.
        if (std::ceil (1.0f - c.position) <= (float) (n - 1))
            taken[(size_t) ready++] = c;
        else if (numCarried < (int) carried.size())
            carried[(size_t) numCarried++] = { c.position + (float) n, c.rate, c.height, c.slope };
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& corrector = correctors[(size_t) c];
        corrector.setScale (scale);
        corrector.appendCorrections (taken.data(), ready);

        // The read of sample k follows the LFO's value at k - 1: a step shows one sample later.
        float* samples = delayed.getWritePointer (c);
        corrector.measureCorrections (samples, n, 1.0f);
        corrector.processBlock (samples, n);
    }
}

float LfoDelayRead::correctionScale (const WaveGenerator& generator, double sampleRate, double factor) noexcept
{
    if (sampleRate <= 0.0)
        return 1.0f;

    // The increment is in radians per sample. At 48 kHz with a factor of 8192, a 1 Hz LFO gives a
    // scale of about 0.34, and 3 Hz already reaches the limit of 1.
    const double frequency = (double) generator.getCurrentIncrement() * generator.getSampleRate()
                           / juce::MathConstants<double>::twoPi;
    return (float) juce::jlimit (0.001, 1.0, 2.0 * frequency / sampleRate * factor);
}
