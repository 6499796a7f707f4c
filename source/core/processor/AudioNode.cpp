/*
 * Applies volume, pan and mute to a stereo signal and keeps smoothed level readings for meters.
 * Parameter values become two target gains in updateGains, and applyGains then moves the ramps on
 * by one block and multiplies the samples. Metering is a separate path: measure turns a buffer
 * into RMS and peak values and stores them in LevelArrays that another thread can read. prepare
 * must come first, since applyGains does nothing until a sample rate is set.
 */
#include "core/processor/AudioNode.h"

#include "core/MySharedData.h"
#include "core/dsp/BlockMath.h"
#include "core/processor/SwitchIcons.h"
#include "params/MidiParam.h"

#include <cmath>
#include <limits>

namespace
{
// The absolute test covers gains at or next to zero, where a relative tolerance shrinks to
// nothing.
bool approximatelyEqualGain (float a, float b) noexcept
{
    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

float decibelsToGainOrSilence (double dB) noexcept
{
    return dB <= -100.0 ? 0.0f : (float) std::pow (10.0, dB / 20.0);
}

constexpr int soloColourId = 10029;
constexpr int muteColourId = 10028;

} // namespace

//==============================================================================
void LinearGainRamp::setTarget (float newTarget) noexcept
{
    // An unchanged target must leave a running ramp alone; restarting the countdown at each call
    // would keep the ramp from finishing on time.
    if (approximatelyEqualGain (newTarget, target))
        return;

    if (length <= 0)
    {
        current = target = newTarget;
        countdown = 0;
        step = 0.0f;
        return;
    }

    target = newTarget;
    countdown = length;
    step = (target - current) / (float) length;
}

float LinearGainRamp::advance (int n) noexcept
{
    // With length 480 and blocks of 128, the countdown goes 480, 352, 224, 96; the fourth block
    // lands on target exactly, which also removes the rounding error gathered by the steps.
    if (countdown > n)
    {
        current += step * (float) n;
        countdown -= n;
    }
    else
    {
        current = target;
        countdown = 0;
    }

    return current;
}

//==============================================================================
void LevelArray::ensureChannels (int count) noexcept
{
    count = juce::jmin (count, maxChannels);
    const auto have = numChannels.load (std::memory_order_relaxed);

    if (count <= have)
        return;

    for (int ch = have; ch < count; ++ch)
        values[(size_t) ch].store (0.0f, std::memory_order_relaxed);

    // The release store comes after the zeros and pairs with the acquire load in operator[], so a
    // reader that sees the new count also sees initialised values.
    numChannels.store (count, std::memory_order_release);
}

//==============================================================================
AudioNode::AudioNode()
    : shared (getSharedData())
{
    workBuffer.clear();

    volumeParam = std::make_unique<MidiParam> ("Volume", juce::NormalisableRange<float> (-80.0f, 6.0f));
    volumeParam->setSkew (4.0f);
    volumeParam->setUnits ("dB");
    volumeParam->setDefaultValue (0.9302326f, true);
    volumeParam->getValueObject()->setValue (0.0f);

    panParam = std::make_unique<MidiParam> ("Pan", juce::NormalisableRange<float> (-100.0f, 100.0f));
    panParam->setUnits ("%");
    panParam->setDefaultValue (0.5f, true);
    panParam->getValueObject()->setValue (0.0f);

    soloParam = std::make_unique<MidiParam> ("Solo", juce::NormalisableRange<float> (0.0f, 1.0f));
    soloParam->setDisplayName ("S");
    soloParam->setDefaultValue (0.0f, true);
    soloParam->setMidiMode (MidiParam::toggle);
    giveSwitchColour (*soloParam->getValueObject(), soloColourId);

    muteParam = std::make_unique<MidiParam> ("Mute", juce::NormalisableRange<float> (0.0f, 1.0f));
    muteParam->setDefaultValue (0.0f, true);
    muteParam->setMidiMode (MidiParam::toggle);
    giveSwitchColour (*muteParam->getValueObject(), muteColourId);
}

// Defined here because the header only forward-declares MidiParam, and unique_ptr needs the
// complete type to delete it.
AudioNode::~AudioNode() = default;

void AudioNode::prepare (double newSampleRate, int maximumBlockSize)
{
    const auto blockSize = juce::jmax (0, maximumBlockSize);

    // The buffer only grows in length, so workLength can exceed the block size: it stays 512 after
    // preparing for blocks of 64.
    if (workBuffer.getNumSamples() < blockSize || workBuffer.getNumChannels() < 2)
        workBuffer.setSize (2, juce::jmax (blockSize, workBuffer.getNumSamples()), true, true, true);

    workLength = workBuffer.getNumSamples();

    sampleRate = newSampleRate;
    const auto wholeRate = (int) sampleRate;
    // 10 ms in whole samples: 480 at 48000 Hz. A ramp already running keeps its old countdown.
    const auto rampLength = (int) std::floor (0.01 * (double) wholeRate);

    for (auto& ramp : ramps)
        ramp.setLength (rampLength);
}

// Returns a linear factor, not decibels. At p = 0.5 both sides get 3 - 6 = -3 dB, about 0.71. At p
// = 0.99 the right side is near 0 dB while the left works out at -297 dB and becomes exact
// silence. The clamp also prevents a division by zero.
float AudioNode::panGain (float p, bool right) noexcept
{
    p = juce::jlimit (0.01f, 0.99f, p);
    const auto dB = right ? 3.0 - 3.0 / (double) p : 3.0 - 3.0 / (1.0 - (double) p);
    return decibelsToGainOrSilence (dB);
}

void AudioNode::updateGains()
{
    if (muteParam->getPlainValue() != 0.0f)
    {
        // Mute only changes the targets, so the sound fades over the ramp instead of cutting off.
        ramps[0].setTarget (0.0f);
        ramps[1].setTarget (0.0f);
        return;
    }

    const auto volume = decibelsToGainOrSilence ((double) volumeParam->getPlainValue());

    const auto& panRange = panParam->getNormalisableRange();
    const auto p = juce::jlimit (0.01f, 0.99f,
                                 panRange.convertTo0to1 (panRange.snapToLegalValue (panParam->getPlainValue())));

    ramps[0].setTarget (volume * panGain (p, false));
    ramps[1].setTarget (volume * panGain (p, true));
}

void AudioNode::applyGains (juce::AudioBuffer<float>& buffer)
{
    if (sampleRate <= 0.0)
        return;

    const auto n = buffer.getNumSamples();

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& ramp = ramps[(size_t) ch];
        const auto start = ramp.current;
        // Advances before the skip test below, so a ramp keeps time through mono, cleared or
        // silent blocks.
        const auto end = ramp.advance (n);

        if (ch >= buffer.getNumChannels() || buffer.hasBeenCleared() || n <= 0)
            continue;

        if (approximatelyEqualGain (start, end))
        {
            buffer.applyGain (ch, 0, n, start);
        }
        else
        {
            auto* samples = buffer.getWritePointer (ch);
            // The last sample stops one delta short of end, and the next block starts at end, so
            // the gain stays continuous across blocks.
            const auto delta = (end - start) / (float) n;

            for (int k = 0; k < n; ++k)
                samples[k] *= start + (float) k * delta;
        }
    }
}

void AudioNode::measure (const juce::AudioBuffer<float>& buffer, int numSamples, LevelArray& rmsLevels,
                         LevelArray& peakLevels, const Smoothing& smoothing) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), LevelArray::maxChannels);
    rmsLevels.ensureChannels (numChannels);
    peakLevels.ensureChannels (numChannels);

    // Rises to a higher reading at once and falls by the factor a per call, so the fall time
    // depends on block length. From 1.0 with a = 0.95, silence gives 0.95, then 0.9025, and drops
    // below the 0.00001 floor after about 225 calls.
    const auto follow = [] (LevelArray& levels, int ch, float x, float a, float floor, bool absoluteFloor)
    {
        // NaN passes through jlimit unchanged, and once mixed into the stored level it would stay
        // there for good.
        if (! std::isfinite (x))
            x = 0.0f;

        auto level = levels.get (ch);

        if (x > level)
            level = x;

        level = level * a + x * (1.0f - a);

        if (absoluteFloor ? std::abs (level) <= floor : level < floor)
            level = 0.0f;

        levels.set (ch, level);
    };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto rms = juce::jlimit (0.0f, 1.0f, buffer.hasBeenCleared() ? 0.0f : blockmath::rms (buffer.getReadPointer (ch), numSamples));
        const auto peak = juce::jlimit (0.0f, 1.0f, numSamples > 0 ? buffer.getMagnitude (ch, 0, numSamples) : 0.0f);

        // An RMS floor under 0.00001 selects the absolute comparison; of the callers here, only
        // measureOwnBuffer passes one.
        follow (rmsLevels, ch, rms, smoothing.rms, smoothing.rmsFloor, smoothing.rmsFloor < 0.00001f);
        follow (peakLevels, ch, peak, smoothing.peak, smoothing.peakFloor, false);
    }
}

void AudioNode::processInput (const juce::AudioBuffer<float>& buffer)
{
    measure (buffer, buffer.getNumSamples(), inputRms, inputPeak, { 0.95f, 0.95f, 0.00001f, 0.00001f });
}

void AudioNode::processOutput (const juce::AudioBuffer<float>& buffer)
{
    measure (buffer, buffer.getNumSamples(), outputRms, outputPeak, { 0.95f, 0.95f, 0.00001f, 0.00001f });
}

void AudioNode::measureOwnBuffer()
{
    // Covers the whole work buffer, not just the latest block, so anything left beyond that block
    // counts too. The peak falls faster here, by 0.8 per call.
    measure (workBuffer, workBuffer.getNumSamples(), outputRms, outputPeak, { 0.96f, 0.8f, 0.00000001f, 0.00001f });
}

void AudioNode::saveState (juce::ValueTree tree)
{
    volumeParam->saveState (tree);
    panParam->saveState (tree);
    muteParam->saveState (tree);
    soloParam->saveState (tree);
}

void AudioNode::loadState (const juce::ValueTree& tree)
{
    // Copying a ValueTree makes a second handle to the same data, which gives loadState a
    // non-const object without cloning the tree.
    juce::ValueTree target (tree);
    volumeParam->loadState (target);
    panParam->loadState (target);
    muteParam->loadState (target);
    soloParam->loadState (target);
}
