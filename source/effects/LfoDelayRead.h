#pragma once

#include "effects/dsp/VarispeedResampler.h"
#include "synth/dsp/BlepCorrector.h"
#include "synth/dsp/WaveGenerator.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>
#include <vector>

/** The modulated delay read that the flanger and the chorus share.

    Each block an LFO block (in the LFO processor's work buffer) is scaled to samples and turned
    into per-sample read rates of the delay ring: sample k of the block is read at
        W + k - (previous delay + (delay - previous delay) x k / n) + L[k - 1],
    where W is the ring position of the block's first sample and L the scaled LFO (L[-1] being the
    last value of the previous block). The delay therefore glides over the block from its previous
    to its new value and swings with the LFO, and consecutive blocks join without a seam.

    The LFO generator records the positions of its waveform's steps (square, saws) instead of
    correcting them itself; here they are measured on the delayed signal, where a step of the LFO
    shows as a jump of the read, and replaced by band-limited steps, so hard LFO shapes do not
    click.

    Audio thread only, after prepare; nothing allocates. */
class LfoDelayRead
{
public:
    LfoDelayRead();

    /** Records the LFO's steps instead of correcting them, with the right channel inverted. */
    static void configureLfo (WaveGenProcessor& lfo);

    /** Sizes the rate buffer for blocks of up to maximumBlockSize and forgets the LFO history. */
    void prepare (int maximumBlockSize);

    /** Scales the LFO block (channels 0 and 1, n samples) by lfoDepth samples in place, then reads
        the ring into channels 0 and 1 of the delayed block along the plan above. */
    void read (VarispeedResampler& resampler, const juce::AudioBuffer<float>& ring, juce::AudioBuffer<float>& lfoBlock,
               juce::AudioBuffer<float>& delayed, int n, double lfoDepth, double previousDelay, double delay,
               int writeStart) noexcept;

    /** Takes the generator's recorded steps (so they never pile up) and, when enabled, turns the
        jumps they caused in the delayed block into band-limited steps of the given length scale
        (0.001 .. 1: 1 is the shortest). */
    void correct (WaveGenerator& generator, juce::AudioBuffer<float>& delayed, int n, float scale, bool enabled) noexcept;

    /** The correction scale of an LFO: clamp (2 f / fs x factor, 0.001, 1) for its frequency f. */
    static float correctionScale (const WaveGenerator& generator, double sampleRate, double factor) noexcept;

private:
    juce::AudioBuffer<float> rates;
    std::array<double, 2> lastLfo {};
    std::array<BlepCorrector, 2> correctors;
    static constexpr int maxCarried = 16;
    std::vector<BlepCorrection> taken;
    std::array<BlepCorrection, maxCarried> carried {};
    int numCarried = 0;
};
