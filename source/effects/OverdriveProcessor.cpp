/*
 * Drives a stereo signal through a power curve and a soft clip, adds a parallel sum of polynomial
 * harmonics, then equalises, compresses and scales the result. The constructor registers the
 * parameters in ParamIndex order, because the other methods look them up by index.
 * updateParameters turns them into plain members, which process reads; process in turn stores the
 * gains it reached, and these serve as ramp starts and as fallbacks for the next update. prepare
 * must size the work buffers first, since process handles no more samples than they hold.
 */
#include "effects/OverdriveProcessor.h"

#include "core/SharedConstants.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/ShownAliases.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

constexpr float preGainDefault = 100.0f / 124.0f;   // 0 dB on the linear -100..24 dB scale

const EffectParameterRow preGainRow { "Pre Gain", -100.0f, 24.0f, "dB", 0.0f, 0.0f, Row::unset, preGainDefault };
const EffectParameterRow fattenRow { "Fatten", 0.0f, 100.0f, "%", 25.0f, 0.0f };
const EffectParameterRow distRows[] = {
    { "Dist B", 0.0f, 100.0f, "%", Row::unset, 0.0f },
    { "Dist C", 0.0f, 100.0f, "%", Row::unset, 0.0f },
    { "Dist D", 0.0f, 100.0f, "%", Row::unset, 0.0f },
    { "Dist E", 0.0f, 100.0f, "%", Row::unset, 0.0f },
};
const EffectParameterRow gainRow { "Gain", 0.0f, 24.0f, "dB", Row::unset, 0.0f };

// These four entries, and the two compressor ones below, must keep the order of lowIndex to
// ratioIndex, as each takes the next parameter slot.
const ShownAlias eqAliases[] = {
    { MultiBandEQProcessor::lowGainIndex, "Lo" },
    { MultiBandEQProcessor::midGainIndex, "Mid" },
    { MultiBandEQProcessor::midHiGainIndex, "Mid-Hi" },
    { MultiBandEQProcessor::hiGainIndex, "Hi" },
};

const ShownAlias compressorAliases[] = {
    { CompressorProcessor::thresholdParam, "Threshold" },
    { CompressorProcessor::ratioParam, "Ratio" },
};

/** A control's value, or the fallback when it is not a number. */
float valueOr (float value, float fallback) noexcept { return std::isnan (value) ? fallback : value; }

// Equal ends give a constant gain, so a steady control costs no special case.
void glideGain (juce::AudioBuffer<float>& buffer, int channels, int n, float from, float to) noexcept
{
    for (int ch = 0; ch < juce::jmin (channels, buffer.getNumChannels()); ++ch)
        buffer.applyGainRamp (ch, 0, n, from, to);
}
} // namespace

OverdriveProcessor::OverdriveProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    scopeFifo.setSize (scopeSize);
    enabledParam.setPlainValue (0.0f);
    typeId = 18;

    // From here to the "Gain" row the calls fill slots 0 to 14 in ParamIndex order: two aliases,
    // pre gain, fatten, four amounts, four equaliser gains, two compressor controls, gain.
    // Inserting or moving a call without changing the enum would make getParam return the wrong
    // control.
    addAliasParameter (*this, enabledParam);
    addAliasParameter (*this, mixParam)->setDefaultValue (1.0f, true);
    addParam (makeEffectParameter (preGainRow));
    addParam (makeEffectParameter (fattenRow));

    for (const auto& row : distRows)
        addParam (makeEffectParameter (row));

    addShownAliases (*this, eq, eqAliases);
    addShownAliases (*this, compressor, compressorAliases);

    addParam (makeEffectParameter (gainRow));

    // Each stage gets its own factor, one higher than the stage before it, starting at minFactor.
    for (int k = 0; k < numStages; ++k)
        harmonicStage[(size_t) k].setFactor (k + OverdriveOversampler::minFactor);

    eq.loadDefaultPreset = false;
    compressor.loadDefaultPreset = false;
    // These four compressor settings have no alias among this processor's parameters, so they are
    // given their starting values here.
    compressor.getParam (CompressorProcessor::autoReleaseParam)->setPlainValue (1.0f);
    compressor.getParam (CompressorProcessor::attackParam)->setPlainValue (0.25f);
    compressor.getParam (CompressorProcessor::windowParam)->setPlainValue (128.0f);
    compressor.getParam (CompressorProcessor::softClipParam)->setPlainValue (1.0f);

    stageInput.setSize (2, 512);
    harmonicSum.setSize (2, 512);
    driveBuffer.setSize (2, 512);

    registerParameters();
}

OverdriveProcessor::~OverdriveProcessor()
{
    // Runs in the destructor body, while the members are still alive; they are destroyed only
    // after it returns.
    shutDownThreads();
}

void OverdriveProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    compressor.setPlayHead (newPlayHead);
    eq.setPlayHead (newPlayHead);
}

float OverdriveProcessor::fattenExponent (float normalisedFatten) noexcept
{
    // The NaN test has to come before the clamp, because jlimit lets NaN through. With h held to
    // 0..1 the divisor stays within 1..3: h = 0.5 gives 1 / 2, so an input of 0.25 becomes 0.5.
    const auto h = juce::jlimit (0.0f, 1.0f, valueOr (normalisedFatten, 0.0f));
    return 1.0f / (2.0f * h + 1.0f);
}

//==============================================================================
void OverdriveProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // Keeps at least one sample in each work buffer even when the host announces a block size of
    // zero.
    const int size = juce::jmax (1, blockSize);

    for (auto* b : { &stageInput, &harmonicSum, &driveBuffer })
    {
        b->setSize (2, size);
        b->clear();
    }

    compressor.prepareToPlay (sampleRate, blockSize);
    eq.prepareToPlay (sampleRate, blockSize);

    // A Q of 1 / sqrt (2) makes this second-order high-pass a Butterworth one, with no peak above
    // the cutoff.
    const auto highPass = juce::IIRCoefficients::makeHighPass (sampleRate, dcBlockerFrequency, 1.0 / std::sqrt (2.0));

    for (auto& filter : dcBlocker)
    {
        filter.setCoefficients (highPass);
        filter.reset();
    }

    for (auto& stage : harmonicStage)
        stage.reset();
}

void OverdriveProcessor::updateParameters()
{
    enabled = isSwitchOn (enabledParam);
    // A gain that is not a number falls back to the one reached in the last block, so the ramp in
    // process is flat and no NaN enters the filters' memories.
    preGain = valueOr (decibelParameterGain (*getParam (preGainIndex)), lastPreGain);
    outputGain = valueOr (decibelParameterGain (*getParam (gainIndex)), lastOutputGain);
    exponent = fattenExponent (getParam (fattenIndex)->getNormalisedValue());

    // Per cent to a factor, for example 50 becomes 0.5; NaN counts as 0, which switches the stage
    // off.
    for (int k = 0; k < numStages; ++k)
        amounts[(size_t) k] = juce::jlimit (0.0f, 1.0f, plainValueOr (*getParam (distBIndex + k), 0.0f) / 100.0f);
}

void OverdriveProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), driveBuffer.getNumSamples());
    const int channels = buffer.getNumChannels();

    // While off, the buffer passes unchanged and the last gains are kept, so the ramps resume from
    // them when it is switched on again.
    if (! enabled || n <= 0 || channels <= 0)
        return;

    // Pre gain, gliding from the previous block's.
    glideGain (buffer, channels, n, lastPreGain, preGain);
    lastPreGain = preGain;

    auto drive = leadingView (driveBuffer, n);
    copyToStereo (drive, buffer, n);

    // Fatten, then the soft clip.
    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = drive.getWritePointer (ch);

        // The power is taken of the absolute value and the sign put back, since pow of a negative
        // number with a fractional exponent is NaN. With exponent 1/3, -0.125 becomes -0.5. An
        // exponent of exactly 1 would change nothing, so the costly loop is skipped.
        if (exponent != 1.0f)
            for (int i = 0; i < n; ++i)
                s[i] = (s[i] > 0.0f ? 1.0f : -1.0f) * std::pow (std::abs (s[i]), exponent);

        softClip (s, n);
    }

    // The harmonic stages whose amounts are not zero, summed.
    auto sum = leadingView (harmonicSum, n);
    auto stage = leadingView (stageInput, n);
    // The stages add into this buffer, which still holds the previous block's sum.
    sum.clear();

    for (int k = 0; k < numStages; ++k)
    {
        const auto amount = amounts[(size_t) k];

        if (amount == 0.0f)
            continue;

        // Each stage works in place, so it gets a fresh copy of the driven signal; otherwise the
        // stages would run in series.
        for (int ch = 0; ch < 2; ++ch)
            stage.copyFrom (ch, 0, drive, ch, 0, n);

        harmonicStage[(size_t) k].process (stage);

        for (int ch = 0; ch < 2; ++ch)
            sum.addFrom (ch, 0, stage, ch, 0, n, amount);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        // Even-order polynomials shift the mean of the signal. The high-pass removes that offset
        // before the clip, which would otherwise treat the two halves of the wave unequally. It
        // runs even when all amounts are zero, so its tail dies away naturally.
        dcBlocker[(size_t) ch].processSamples (sum.getWritePointer (ch), n);
        softClip (sum.getWritePointer (ch), n);
        drive.addFrom (ch, 0, sum, ch, 0, n);
    }

    // The equaliser comes first, so the compressor reacts to the equalised level.
    eq.processBlock (drive, midi);
    compressor.processBlock (drive, midi);

    glideGain (drive, 2, n, lastOutputGain, outputGain);
    lastOutputGain = outputGain;

    const float* left = drive.getReadPointer (0);
    const float* right = drive.getReadPointer (1);
    scopeTap.run (n, [&] (int i)
    {
        const float mono = 0.5f * right[i] + 0.5f * left[i];
        scopeFifo.push (&mono, 1);
    });

    // A mono buffer receives the left channel alone, not a mix of both.
    for (int ch = 0; ch < juce::jmin (2, channels); ++ch)
        buffer.copyFrom (ch, 0, drive, ch, 0, n);
}

//==============================================================================
void OverdriveProcessor::applyFixedShapes()
{
    auto* pre = getParam (preGainIndex);
    pre->setUnits ("dB");
    // The range is set before the skew, because centring a value depends on where the ends lie.
    pre->getValueObject()->setFullAndCurrentRange (-100.0f, 24.0f);
    pre->setRange (-100.0f, 24.0f);
    pre->setSkewForCentre (0.0f);
    pre->setDefaultValue (preGainDefault, true);
}

void OverdriveProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, compressor);
    nestEmbeddedState (*this, state, eq);
}

void OverdriveProcessor::loadExtraState (juce::ValueTree state)
{
    compressor.applyStateTree (state);
    eq.applyStateTree (state);
    // Comes last, so the pre gain's range, skew and default hold whatever the embedded states have
    // applied.
    applyFixedShapes();
}
