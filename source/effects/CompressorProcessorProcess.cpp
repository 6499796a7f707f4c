// The compressor's audio road: pre gain, detector signal and filter, gain curves, lookahead,
// gains (left/right or mid/side), make-up, shaping stages, readouts and recovery from a broken
// block. Every step runs with the block's settings (see CompressorProcessorSettings.cpp). Nothing
// here allocates while the channel count and block length stay the same.

#include "effects/CompressorProcessor.h"

#include "core/SharedConstants.h"
#include "core/dsp/BlockMath.h"

#include <algorithm>
#include <cmath>

namespace
{
const float tanhOfOne = std::tanh (1.0f);

float channelRms (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    return channel >= 0 && channel < buffer.getNumChannels() && ! buffer.hasBeenCleared()
               ? blockmath::rms (buffer.getReadPointer (channel), numSamples)
               : 0.0f;
}

/** 0.5 x RMS of channel 1 + 0.5 x RMS of channel 0. */
float pairLevel (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    return 0.5f * channelRms (buffer, 1, numSamples) + 0.5f * channelRms (buffer, 0, numSamples);
}
} // namespace

//==============================================================================
int CompressorProcessor::detectorChannel (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The sidechain pair is read only when the bus really carries it (channels 3 and 4).
    return buffer.getNumChannels() >= 4 && settings.sidechain ? 2 : 0;
}

void CompressorProcessor::applyPreGain (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto gain = settings.preGain;
    buffer.applyGainRamp (0, buffer.getNumSamples(), previousPreGain, gain);
    previousPreGain = gain;
}

void CompressorProcessor::buildDetectorSignal (const juce::AudioBuffer<float>& buffer, int c, bool midSide) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto* left = buffer.getReadPointer (c);
    const auto* right = buffer.getReadPointer (c + 1 < buffer.getNumChannels() ? c + 1 : c);
    auto* d0 = detectorBuffer.getWritePointer (0);
    auto* d1 = detectorBuffer.getWritePointer (1);

    if (midSide)
    {
        for (int i = 0; i < n; ++i)
        {
            d0[i] = (left[i] + right[i]) * 0.5f;
            d1[i] = (right[i] - left[i]) * 0.5f;
        }

        // The signal rebuilt after the gains is always the main pair's, also when the sidechain
        // drives the detector.
        const auto* mainLeft = buffer.getReadPointer (0);
        const auto* mainRight = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
        auto* mid = midSideBuffer.getWritePointer (0);
        auto* side = midSideBuffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            mid[i] = (mainLeft[i] + mainRight[i]) * 0.5f;
            side[i] = (mainRight[i] - mainLeft[i]) * 0.5f;
        }

        return;
    }

    const auto q = settings.linkSpread;

    for (int i = 0; i < n; ++i)
    {
        const auto m = (left[i] + right[i]) * 0.5f;
        const auto s = (right[i] - left[i]) * 0.5f;
        d0[i] = m - s * q;
        d1[i] = m + s * q;
    }
}

void CompressorProcessor::applyLookahead (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto ringLength = lookaheadRing.getNumSamples();
    const auto n = buffer.getNumSamples();
    const auto delay = juce::jlimit (0, ringLength - 1, settings.lookaheadSamples);
    const auto readStart = (10 * ringLength + lookaheadWritePos - delay) % ringLength;
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Copies n samples between a block and the ring starting at ring position pos, in the two
    // stretches on either side of the ring's end.
    const auto copyStretches = [ringLength, n] (int pos, auto&& copy)
    {
        for (int done = 0; done < n;)
        {
            const auto length = juce::jmin (n - done, ringLength - pos);
            copy (done, pos, length);
            done += length;
            pos = 0;
        }
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = lookaheadRing.getWritePointer (ch);
        auto* samples = buffer.getWritePointer (ch);

        copyStretches (lookaheadWritePos, [&] (int i, int pos, int length) { std::copy (samples + i, samples + i + length, ring + pos); });

        // Without a delay the ring gives back what it was given: the ring keeps the history for
        // a lookahead switched on later, and the block stays as it is.
        if (delay > 0)
            copyStretches (readStart, [&] (int i, int pos, int length) { std::copy (ring + pos, ring + pos + length, samples + i); });
    }

    lookaheadWritePos = (lookaheadWritePos + n) % ringLength;
}

void CompressorProcessor::applyGainCurves (juce::AudioBuffer<float>& buffer, bool midSide) noexcept
{
    const auto n = buffer.getNumSamples();

    if (! midSide)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gainCurve[(size_t) (ch % 2)].data(), n);

        return;
    }

    auto* mid = midSideBuffer.getWritePointer (0);
    auto* side = midSideBuffer.getWritePointer (1);
    const auto midBy = settings.midBy;
    const auto sideBy = settings.sideBy;

    // A routing other than the mid (0) or side (1) detector leaves that signal as it is.
    if (midBy == 0 || midBy == 1)
        juce::FloatVectorOperations::multiply (mid, gainCurve[(size_t) midBy].data(), n);

    if (sideBy == 0 || sideBy == 1)
        juce::FloatVectorOperations::multiply (side, gainCurve[(size_t) sideBy].data(), n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < n; ++i)
    {
        left[i] = mid[i] - side[i];

        if (right != nullptr)
            right[i] = mid[i] + side[i];
    }
}

void CompressorProcessor::applyMakeup (juce::AudioBuffer<float>& buffer, int c) noexcept
{
    const auto n = buffer.getNumSamples();

    if (settings.autoMakeup)
    {
        // Back to the level the detector input had before the pre gain.
        for (int k = 0; k < 2; ++k)
        {
            if (n > 0 && c + k < buffer.getNumChannels() && ! buffer.hasBeenCleared())
            {
                const auto r = channelRms (buffer, c + k, n);
                const auto target = inputLevel[(size_t) k].load() / r;

                if (r != 0.0f && std::isfinite (target))
                    makeupGain[(size_t) k].setTargetValue (target);
            }
        }
    }
    else
    {
        const auto gain = settings.postGain;

        for (auto& makeup : makeupGain)
            makeup.setTargetValue (gain);
    }

    for (int k = 0; k < 2; ++k)
    {
        auto& makeup = makeupGain[(size_t) k];
        const auto before = makeup.getCurrentValue();
        const auto after = makeup.skip (n);

        if (k < buffer.getNumChannels())
            buffer.applyGainRamp (k, 0, n, before, after);
    }
}

void CompressorProcessor::applyShapingStages (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto numShaped = juce::jmin (2, buffer.getNumChannels());

    // With every stage off the level cannot drop: nothing to measure.
    if (std::none_of (settings.shapeAmounts.begin(), settings.shapeAmounts.end(), [] (float a) { return a > 0.0f; }))
    {
        saturationDrop = 0.0f;
        return;
    }

    const auto levelBefore = pairLevel (buffer, n);

    for (size_t stage = 0; stage < settings.shapeAmounts.size(); ++stage)
    {
        // Soft clip, saturation, tanh saturation; an amount of 0 is a stage that is off.
        const auto amount = settings.shapeAmounts[stage];

        if (! (amount > 0.0f))
            continue;

        shapeBuffer.makeCopyOf (buffer, true);

        for (int ch = 0; ch < numShaped; ++ch)
        {
            auto* s = shapeBuffer.getWritePointer (ch);

            if (stage == 0)
            {
                softClip (s, n);
            }
            else if (stage == 1)
            {
                for (int i = 0; i < n; ++i)
                    s[i] = std::tanh (s[i]) / tanhOfOne;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    s[i] = std::tanh (2.0f * s[i]);
            }
        }

        buffer.applyGain (1.0f - amount);

        for (int ch = 0; ch < numShaped; ++ch)
            buffer.addFrom (ch, 0, shapeBuffer, ch, 0, n, amount);
    }

    saturationDrop = levelBefore - pairLevel (buffer, n);
}

void CompressorProcessor::recoverFromBrokenOutput (juce::AudioBuffer<float>& buffer) noexcept
{
    buffer.clear();
    lookaheadRing.clear();

    for (int k = 0; k < 2; ++k)
    {
        windowRing[(size_t) k].clear();   // rebuilt (and the sums zeroed) at the next block

        // Finite envelopes are kept; a broken one would hold the detector forever.
        if (! std::isfinite (envelope[(size_t) k]))
            envelope[(size_t) k] = 0.0f;

        if (! std::isfinite (peakLevel[(size_t) k]))
            peakLevel[(size_t) k] = 0.0f;
    }

    // A non-number that reached the detector filter stays in its state.
    detectorFilter.reset();
}

//==============================================================================
void CompressorProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (enabledParam.getValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (n == 0 || numChannels == 0)
        return;

    fitWorkBuffer (detectorBuffer, 2, n);
    fitWorkBuffer (midSideBuffer, 2, n);
    fitWorkBuffer (shapeBuffer, numChannels, n);

    const auto c = detectorChannel (buffer);
    const bool midSide = settings.midSide;

    for (int k = 0; k < 2; ++k)
        inputLevel[(size_t) k] = channelRms (buffer, c + k, n);

    applyPreGain (buffer);
    buildDetectorSignal (buffer, c, midSide);

    if (settings.detectorFilterOn)
        detectorFilter.processBlock (detectorBuffer, midi);

    computeGainCurves (detectorBuffer);
    applyLookahead (buffer);
    applyGainCurves (buffer, midSide);

    compressedLevel = pairLevel (buffer, n);

    applyMakeup (buffer, c);
    applyShapingStages (buffer);

    for (int k = 0; k < 2; ++k)
        envelopeDisplay[(size_t) k] = envelope[(size_t) k];

    if (auditionDetector.load())
        for (int ch = 0; ch < juce::jmin (2, numChannels); ++ch)
            buffer.copyFrom (ch, 0, detectorBuffer, ch, 0, n);

    for (int k = 0; k < 2; ++k)
        outputLevel[(size_t) k] = channelRms (buffer, c + k, n);

    if (std::isnan (outputLevel[0].load()) || std::isnan (outputLevel[1].load()))
        recoverFromBrokenOutput (buffer);
}
