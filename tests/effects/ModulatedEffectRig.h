#pragma once

// An effect prepared as a host prepares it (the shared device rate, a play head, prepareToPlay)
// and driven block by block through its full audio callback, with the shared transport moved on
// by each block as the top-level processor moves it. Parameter changes are written to the
// parameters only; the effect takes them at the start of the next block, with no message loop.

#include "core/MySharedData.h"
#include "core/processor/InternalPlugin.h"
#include "support/dsp/Noise.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace fervor::test
{
using Channels = std::vector<std::vector<float>>;

/** The host's play head: the transport position the rig sets. */
struct RigPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

class EffectRig
{
public:
    EffectRig (InternalPlugin& effectToDrive, double sampleRate = 44100.0, int blockSize = 512, double bpm = 120.0)
        : effect (effectToDrive), rate (sampleRate), block (blockSize), tempo (bpm)
    {
        moveTransport();
        effect.shared->setDeviceSetupRateAndBlockSize (rate, block);
        effect.setPlayHead (&playHead);
        effect.prepareToPlay (rate, block);
    }

    /** Runs the channels through the effect in blocks of the rig's size (or the given size);
        returns the output. Before each block the transport is at the block's first sample. */
    Channels run (const Channels& input, int blockSize = 0)
    {
        blockSize = blockSize > 0 ? blockSize : block;
        const auto numChannels = (int) input.size();
        const auto total = (int) input[0].size();
        Channels out (input.size(), std::vector<float> ((size_t) total));
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int pos = 0; pos < total; pos += blockSize)
        {
            const auto n = std::min (blockSize, total - pos);
            buffer.setSize (numChannels, n, false, false, true);

            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);

            if (beforeBlock)
                beforeBlock (pos);

            moveTransport();
            effect.processBlock (buffer, midi);
            samplesPlayed += n;

            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].begin() + pos);
        }

        return out;
    }

    /** Runs one signal on both channels; returns the two output channels. */
    Channels runStereo (const std::vector<float>& signal) { return run ({ signal, signal }); }

    int samples (double seconds) const { return (int) std::lround (rate * seconds); }

    /** Sets the shared transport to the rig's tempo and time signature (numerator / 4 unless set
        otherwise), playing, at the samples played so far. */
    void moveTransport()
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        info.setIsPlaying (true);
        info.setTimeInSamples (samplesPlayed);
        info.setPpqPosition ((double) samplesPlayed / rate * tempo / 60.0);
        playHead.position = info;
        effect.shared->getPlayHead().setPosition (info);
    }

    InternalPlugin& effect;
    RigPlayHead playHead;
    double rate;
    int block;
    double tempo;
    int numerator = 4, denominator = 4;
    juce::int64 samplesPlayed = 0;

    /** Called before each block with the position of its first sample in the input. */
    std::function<void (int)> beforeBlock;
};

//==============================================================================
inline std::vector<float> sineWave (double frequency, double sampleRate, int numSamples, double amplitude = 0.5)
{
    std::vector<float> s ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return s;
}

inline std::vector<float> whiteNoise (int numSamples, unsigned seed = 7, float amplitude = 0.5f)
{
    return fervor::test::uniformNoise (numSamples, seed, amplitude);
}

inline double rmsOf (const std::vector<float>& s, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) s[(size_t) i] * s[(size_t) i];

    return length > 0 ? std::sqrt (sum / length) : 0.0;
}

inline double gainToDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

/** The largest sample-to-sample step of a signal within start..end. */
inline double largestStep (const std::vector<float>& s, int start, int end)
{
    double worst = 0.0;

    for (int i = std::max (1, start); i < end; ++i)
        worst = std::max (worst, (double) std::abs (s[(size_t) i] - s[(size_t) i - 1]));

    return worst;
}

/** The largest change of slope (second difference) of a signal within start..end: a click shows
    as a sudden bend, far above what a smooth signal bends by. */
inline double largestBend (const std::vector<float>& s, int start, int end)
{
    double worst = 0.0;

    for (int i = std::max (2, start); i < end; ++i)
        worst = std::max (worst, (double) std::abs (s[(size_t) i] - 2.0f * s[(size_t) i - 1] + s[(size_t) i - 2]));

    return worst;
}

/** The lag 0..maxLag at which b matches a best over a window: b[i] ~ a[i - lag]. */
inline int bestLag (const std::vector<float>& a, const std::vector<float>& b, int start, int length, int maxLag)
{
    int best = 0;
    double bestScore = -1.0e300;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;

        for (int i = start; i < start + length; ++i)
            if (i - lag >= 0)
                score += (double) b[(size_t) i] * a[(size_t) (i - lag)];

        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }

    return best;
}

/** Moves a parameter as a host does: the normalised value through the host-side setValue. */
inline void hostSetPlain (InternalPlugin& effect, int index, float plain)
{
    auto* param = effect.getParam (index);
    param->setValue (param->getNormalisableRange().convertTo0to1 (plain));
}
} // namespace fervor::test
