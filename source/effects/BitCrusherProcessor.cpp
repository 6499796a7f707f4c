/*
 * Crushes a stereo copy of the block, adds filtered noise, scales the width and writes the result
 * back over the input. updateParameters turns the controls into the plain numbers that process
 * reads, so it has to run before process in a block. prepare sizes the two scratch buffers, and
 * process handles no more samples than they hold. The sample-and-hold position, its held values
 * and the noise generator carry over from block to block.
 */
#include "effects/BitCrusherProcessor.h"

#include "core/MySharedData.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

constexpr float bitsStart = 2.0f, bitsEnd = 24.0f, bitsAtStart = 8.0f;
constexpr float holdStart = 1.0f, holdEnd = 200.0f;

const EffectParameterRow noiseRow { "Noise", -100.0f, 0.0f, "dB", -30.0f, -60.0f, Row::unset, 0.5f };
// A new crusher starts at 8 bits (the middle of the control), inside its range, so it is audible.
const EffectParameterRow bitsRow { "Bits", bitsStart, bitsEnd, nullptr, 8.0f, bitsAtStart, Row::unset, 0.5f };
const EffectParameterRow rateRow { "Rate Reduction", holdStart, holdEnd, nullptr, 10.0f, 1.0f };
const EffectParameterRow noiseModeRow { "Noise Mode", 0.0f, 1.0f, nullptr, Row::unset, 1.0f, Row::unset, 1.0f };
const EffectParameterRow spreadRow { "Spread", 0.0f, 200.0f, "%", Row::unset, 150.0f };
} // namespace

BitCrusherProcessor::BitCrusherProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 17;
    noiseFilter.loadDefaultPreset = false;

    // getParam looks parameters up by ParamIndex, so they are added in that order; the loop below
    // fills the eight filter slots, 6 to 13, and "Spread" lands at 14.
    addAliasParameter (*this, enabledParam);
    addAliasParameter (*this, mixParam);
    mixParam.setDefaultValue (0.5f, true);

    addParam (makeEffectParameter (noiseRow));

    auto* bits = addParam (makeEffectParameter (bitsRow));
    bits->getValueObject()->setIntegerOnly (true);

    auto* rate = addParam (makeEffectParameter (rateRow));
    rate->setDisplayName ("Rate Redux");
    rate->getValueObject()->setIntegerOnly (true);

    auto* mode = addParam (makeEffectParameter (noiseModeRow));
    mode->setDisplayName ("Noise Mode");
    mode->getValueObject()->setIntegerOnly (true);
    mode->setMidiMode (MidiParam::toggle);

    for (int i = AutoFilterProcessor::enabledIndex; i <= AutoFilterProcessor::lfoPhaseIndex; ++i)
    {
        auto& source = *noiseFilter.getParam (i);
        const auto name = "Filter " + source.getName (10);
        addRenamedAliasParameter (*this, name, source, name);
    }

    addGroup (filterMixIndex, filterPhaseIndex, "Filter");
    addParam (makeEffectParameter (spreadRow));
    applyFixedRanges();

    noiseBuffer.setSize (2, 512);
    noiseBuffer.clear();
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    scopeLeft.setSize (scopeSize);
    scopeRight.setSize (scopeSize);

    registerParameters();
}

BitCrusherProcessor::~BitCrusherProcessor()
{
    shutDownThreads();
}

void BitCrusherProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    noiseFilter.setPlayHead (newPlayHead);
}

// Gives the value object and the parameter the same limits. loadExtraState runs it after the
// filter's state is applied, so the limits hold after a load too.
void BitCrusherProcessor::applyFixedRanges()
{
    getParam (bitsIndex)->getValueObject()->setFullAndCurrentRange (bitsStart, bitsEnd);
    getParam (bitsIndex)->setRange (bitsStart, bitsEnd);
    getParam (rateReductionIndex)->getValueObject()->setFullAndCurrentRange (holdStart, holdEnd);
    getParam (rateReductionIndex)->setRange (holdStart, holdEnd);
}

//==============================================================================
void BitCrusherProcessor::fillNoiseTable (juce::Random& random, float* destination, int count) noexcept
{
    constexpr float smallestNormal = 1.1754944e-38f;

    for (int i = 0; i < count; i += 2)
    {
        float u1 = random.nextFloat();

        // The logarithm of 0 is minus infinity and nextFloat can return 0, so such draws are
        // repeated. Above this bound r stays finite, at most about 13.2.
        while (u1 <= smallestNormal)
            u1 = random.nextFloat();

        const float r = std::sqrt (-2.0f * std::log (u1));
        const float theta = juce::MathConstants<float>::twoPi * random.nextFloat();

        destination[i] = r * std::cos (theta);

        // An odd count ends on a cosine value; its sine partner is dropped rather than written
        // past the end.
        if (i + 1 < count)
            destination[i + 1] = r * std::sin (theta);
    }
}

//==============================================================================
void BitCrusherProcessor::prepare (double sampleRate, int blockSize)
{
    noiseFilter.prepareToPlay (sampleRate, blockSize);

    const int size = juce::jmax (1, blockSize);
    noiseBuffer.setSize (2, size);
    noiseBuffer.clear();
    workBuffer.setSize (2, size);
    workBuffer.clear();
    // Position 0 makes the next block's first sample start a new group, so no value held before
    // prepare is repeated.
    holdPosition = 0;
}

void BitCrusherProcessor::updateParameters()
{
    noiseGain = juce::jlimit (0.0f, 1.0f, decibelParameterGain (*getParam (noiseIndex)));

    // jlimit lets a NaN through, since both of its comparisons are false for one, so it needs a
    // test of its own after the clamp.
    if (std::isnan (noiseGain))
        noiseGain = 0.0f;

    const auto bits = juce::jlimit (bitsStart, bitsEnd, plainValueOr (*getParam (bitsIndex), bitsAtStart));
    // 8 bits give a step of 1/256, 2 bits a step of 0.25.
    step = 1.0f / std::exp2 (bits);
    hold = (int) juce::jlimit (holdStart, holdEnd, plainValueOr (*getParam (rateReductionIndex), 1.0f));
    noiseFollowsSignal = isSwitchOn (*getParam (noiseModeIndex));
    spread = juce::jlimit (0.0f, 200.0f, plainValueOr (*getParam (spreadIndex), 100.0f)) / 100.0f;
}

void BitCrusherProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (shared == nullptr || shared->getSampleRate() <= 0.0)
        return;

    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());

    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;

    auto work = leadingView (workBuffer, n);
    auto noise = leadingView (noiseBuffer, n);
    copyToStereo (work, buffer, n);

    // Crush: toward zero onto a multiple of the step, then hold each group's first sample.
    const int groupStart = holdPosition;

    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = work.getWritePointer (ch);
        int position = groupStart;

        for (int i = 0; i < n; ++i)
        {
            // The >= matters when "Rate Reduction" drops between blocks: at position 7 with a new
            // hold of 4, a new group starts at once.
            if (position == 0 || position >= hold)
            {
                // std::fmod takes the sign of the sample, so both polarities shrink: with a step
                // of 0.25, 0.8 becomes 0.75 and -0.8 becomes -0.75.
                heldValue[ch] = s[i] - std::fmod (s[i], step);
                position = 0;
            }

            s[i] = heldValue[ch];
            ++position;
        }

        // Both channels start from groupStart and count the same n samples, so the second pass
        // stores the same position as the first.
        holdPosition = position;
    }

    // Noise, the same on both channels, optionally following the crushed signal, then filtered.
    fillNoiseTable (noiseRandom, noise.getWritePointer (0), n);
    noise.applyGain (0, 0, n, noiseGain);
    noise.copyFrom (1, 0, noise, 0, 0, n);

    // This has to happen while work holds only the crushed signal, before the noise is added to
    // it; silent input then gives silent noise ahead of the filter.
    if (noiseFollowsSignal)
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::multiply (noise.getWritePointer (ch), work.getReadPointer (ch), n);

    noiseFilter.processBlock (noise, midi);

    for (int ch = 0; ch < 2; ++ch)
        work.addFrom (ch, 0, noise, ch, 0, n);

    // Spread: the side signal scaled by the spread.
    float* left = work.getWritePointer (0);
    float* right = work.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        // With left 0.5 and right 0.1, mid is 0.3 and side -0.2; a spread of 2 doubles the side
        // and gives 0.7 and -0.1.
        const auto mid = (float) (((double) left[i] + right[i]) * 0.5);
        const auto side = spread * (float) (((double) right[i] - left[i]) * 0.5);
        left[i] = mid - side;
        right[i] = mid + side;
    }

    scopeTap.run (n, [&] (int i)
    {
        scopeLeft.push (left + i, 1);
        scopeRight.push (right + i, 1);
    });

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        buffer.copyFrom (ch, 0, work, ch, 0, n);
}

//==============================================================================
void BitCrusherProcessor::saveExtraState (juce::ValueTree state)
{
    auto filterTree = state.getOrCreateChildWithName ("filter", nullptr);
    noiseFilter.copyStateUnderLock (filterTree);
}

void BitCrusherProcessor::loadExtraState (juce::ValueTree state)
{
    // A state without a "filter" child gets an empty one here, so the filter is handed a valid
    // tree either way.
    auto filterTree = state.getOrCreateChildWithName ("filter", nullptr);
    noiseFilter.applyStateTree (filterTree);
    applyFixedRanges();
    sendChangeMessage();
}
