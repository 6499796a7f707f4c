#pragma once

// A compressor prepared at a rate and block size with a play head, driven block by block through
// its full audio callback. Parameter changes are only written to the parameters: the processor
// takes them at the start of the next block, with no message loop running.

#include "core/MySharedData.h"
#include "effects/CompressorProcessor.h"
#include "support/dsp/Noise.h"

#include <cmath>
#include <random>
#include <vector>

namespace fervor::test
{
using CompressorChannels = std::vector<std::vector<float>>;

struct CompressorPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

/** Prepares an effect as a host does: the shared device rate and block size, a play head, then
    prepareToPlay. */
inline void prepareEffect (InternalPlugin& effect, juce::AudioPlayHead& playHead, double sampleRate, int blockSize)
{
    effect.shared->setDeviceSetupRateAndBlockSize (sampleRate, blockSize);
    effect.setPlayHead (&playHead);
    effect.prepareToPlay (sampleRate, blockSize);
}

/** Runs the channels through a processor's full audio callback in blocks of blockSize; returns
    the output. */
inline CompressorChannels runInBlocks (juce::AudioProcessor& processor, const CompressorChannels& input, int blockSize)
{
    const auto numChannels = (int) input.size();
    const auto total = (int) input[0].size();
    CompressorChannels out (input.size(), std::vector<float> ((size_t) total));
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < total; pos += blockSize)
    {
        const auto n = std::min (blockSize, total - pos);
        buffer.setSize (numChannels, n, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].begin() + pos);
    }

    return out;
}

class CompressorRig
{
public:
    explicit CompressorRig (double sampleRate = 48000.0, int blockSize = 512)
    {
        prepare (sampleRate, blockSize);
    }

    void prepare (double sampleRate, int blockSize)
    {
        rate = sampleRate;
        block = blockSize;
        prepareEffect (comp, playHead, sampleRate, blockSize);
    }

    /** Sets a parameter's plain value, as a control does; nothing is delivered to listeners. */
    void set (int index, float plain)
    {
        comp.getParam (index)->setPlainValue (plain);
    }

    /** A plain compressor for measurements: the detector filter off, knee 0, lookahead 0. */
    void makePlain()
    {
        set (CompressorProcessor::filterEnabledParam, 0.0f);
        set (CompressorProcessor::kneeParam, 0.0f);
        set (CompressorProcessor::lookaheadParam, 0.0f);
    }

    /** Runs the channels through the processor block by block; returns the output. */
    CompressorChannels run (const CompressorChannels& input) { return runInBlocks (comp, input, block); }

    /** Runs silence long enough for the make-up gain's first half-second ramp to end. */
    void settle (int numChannels = 2)
    {
        run (CompressorChannels ((size_t) numChannels, std::vector<float> ((size_t) (rate * 0.6))));
    }

    int samples (double seconds) const { return (int) (rate * seconds); }

    CompressorProcessor comp;
    CompressorPlayHead playHead;
    double rate = 48000.0;
    int block = 512;
};

inline std::vector<float> compressorSine (double frequency, double sampleRate, int numSamples, double amplitude)
{
    std::vector<float> s ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));

    return s;
}

inline std::vector<float> compressorNoise (int numSamples, unsigned seed, float amplitude)
{
    return fervor::test::uniformNoise (numSamples, seed, amplitude);
}

inline double compressorRms (const std::vector<float>& s, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) s[(size_t) i] * s[(size_t) i];

    return std::sqrt (sum / length);
}

inline double gainToDb (double g) { return 20.0 * std::log10 (g); }

inline float dbToLevel (float db) { return std::pow (10.0f, db / 20.0f); }

/** The envelope read back from the gain of a DC input in mode 0 with knee 0 (valid above the
    threshold): gain dB = -(env dB - T) x R. */
inline std::vector<float> envelopeFromGain (const std::vector<float>& out, const std::vector<float>& in, float threshold, float ratioAmount)
{
    std::vector<float> env (out.size());

    for (size_t i = 0; i < out.size(); ++i)
        env[i] = dbToLevel (threshold - (float) gainToDb (out[i] / in[i]) / ratioAmount);

    return env;
}

/** Samples from the step until the envelope covered 63.2 % of the way from a to b (-1: never). */
inline int timeConstantSamples (const std::vector<float>& env, int stepAt, float from, float to)
{
    const auto target = from + 0.632f * (to - from);

    for (int i = stepAt; i < (int) env.size(); ++i)
        if ((to > from) ? env[(size_t) i] >= target : env[(size_t) i] <= target)
            return i - stepAt;

    return -1;
}
} // namespace fervor::test
