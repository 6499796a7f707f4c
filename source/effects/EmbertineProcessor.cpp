/*
 * Passes a stereo copy of the block through an embedded graphic equaliser, then an optional tanh
 * limiter and an optional low-pass, and writes it back. The equaliser's controls appear here as
 * aliases, so moving one acts on the embedded processor directly. updateParameters turns the two
 * switches into flags that process reads. prepare has to come first at each new rate, since it
 * sizes the work buffer and computes the low-pass. Saved states nest those of the embedded
 * processors.
 */
#include "effects/EmbertineProcessor.h"

#include "core/SharedConstants.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

// The fields go by position. The limiter row sets a plain value of 0, so it starts off; the filter
// row sets a normalised value and a default of 1, so it starts on.
const EffectParameterRow useLimiterRow { "Use Limiter", 0.0f, 1.0f, nullptr, Row::unset, 0.0f };
const EffectParameterRow filterMixRow { "Filter Mix", 0.0f, 1.0f, nullptr, Row::unset, Row::unset, 1.0f, 1.0f };

/** A switch of this effect: toggled by MIDI, shown in its own colour. */
void makeSwitch (MidiParam& param, const juce::String& shown, juce::uint32 argb, float brightness)
{
    param.setDisplayName (shown);
    param.setMidiMode (MidiParam::toggle);
    param.getValueObject()->setColour ((int) juce::Colour (argb).withBrightness (brightness).getARGB());
}
} // namespace

EmbertineProcessor::EmbertineProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 38;
    enabledParam.setPlainValue (0.0f);

    // Each call appends, so this order must agree with the index constants, such as
    // useLimiterIndex and filterMixIndex, that updateParameters uses.
    addAliasParameter (*this, enabledParam);
    addAliasParameter (*this, mixParam)->setDefaultValue (1.0f, true);
    makeSwitch (*addParam (makeEffectParameter (useLimiterRow)), "Limit", limiterColour, 0.5f);
    addAliasParameter (*this, *graphicEq.getParam (GraphicEQProcessor::qIndex));
    makeSwitch (*addParam (makeEffectParameter (filterMixRow)), "Filter", filterColour, 0.3f);

    for (int band = 0; band < GraphicEQProcessor::bandCount; ++band)
        addAliasParameter (*this, *graphicEq.getParam (GraphicEQProcessor::firstBandIndex + band));

    graphicEq.loadDefaultPreset = false;
    compressor.loadDefaultPreset = false;

    const auto setIfDifferent = [this] (int index, float value)
    {
        auto* param = compressor.getParam (index);

        if (param->getPlainValue() != value)
            param->setPlainValue (value);
    };

    setIfDifferent (CompressorProcessor::autoReleaseParam, 1.0f);
    setIfDifferent (CompressorProcessor::attackParam, 0.25f);
    setIfDifferent (CompressorProcessor::windowParam, 128.0f);
    setIfDifferent (CompressorProcessor::softClipParam, 1.0f);
    setIfDifferent (CompressorProcessor::autoMakeupParam, 1.0f);

    // A first size for the time before prepare; process never handles more samples than this
    // buffer holds.
    workBuffer.setSize (2, 512);
    registerParameters();
}

EmbertineProcessor::~EmbertineProcessor()
{
    shutDownThreads();
}

void EmbertineProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    compressor.setPlayHead (newPlayHead);
    graphicEq.setPlayHead (newPlayHead);
}

// Scaled so that an input of 1 comes out as 1. An input of 0.5 becomes about 0.61 and 2 becomes
// about 1.27; the curve levels off near 1.31, so it can exceed 1 and softClip follows it.
float EmbertineProcessor::limiterCurve (float x) noexcept
{
    static const float scale = 1.0f / std::tanh (1.0f);
    return std::tanh (x) * scale;
}

//==============================================================================
void EmbertineProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // At least one sample is kept even for a block size of 0. The last flag reuses the present
    // memory when it is large enough.
    workBuffer.setSize (2, juce::jmax (1, blockSize), true, true, true);

    graphicEq.prepareToPlay (sampleRate, blockSize);
    compressor.prepareToPlay (sampleRate, blockSize);

    // At rates whose Nyquist frequency lies below 8 kHz the corner stays just under it.
    const auto corner = juce::jmin (toneFilterFrequency, 0.45 * sampleRate);
    // A Q of about 0.707 gives the flattest passband, without a peak at the corner.
    const auto lowPass = juce::IIRCoefficients::makeLowPass (sampleRate, corner, 1.0 / std::sqrt (2.0));

    for (auto& filter : toneFilter)
        filter.setCoefficients (lowPass);

    // The filters' memory belongs to the audio before this prepare and would otherwise leak into
    // the first block.
    resetToneFilter();
}

void EmbertineProcessor::resetToneFilter() noexcept
{
    for (auto& filter : toneFilter)
        filter.reset();
}

void EmbertineProcessor::updateParameters()
{
    // Both run 0..1, so "not 0" reads the same on the plain and the normalised scale.
    limiterOn = isSwitchOn (*getParam (useLimiterIndex));
    // "Filter Mix" acts as a switch: process does no blending, so 0.3 filters just as fully as 1.
    filterOn = isSwitchOn (*getParam (filterMixIndex));
}

void EmbertineProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Limits the work to what the work buffer holds, so a longer block cannot write past its end.
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());
    const int channels = buffer.getNumChannels();

    if (n <= 0 || channels <= 0)
        return;

    // The stages below run on two channels whatever the buffer's own count, so a mono block needs
    // this stereo copy too.
    auto work = leadingView (workBuffer, n);
    copyToStereo (work, buffer, n);

    // The equaliser comes before the limiter so that its boosts are limited as well.
    graphicEq.processBlock (work, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* s = work.getWritePointer (ch);

        if (limiterOn)
        {
            for (int i = 0; i < n; ++i)
                s[i] = limiterCurve (s[i]);

            softClip (s, n);
        }

        // Running after the limiter, the low-pass also softens the harmonics the curve adds. Each
        // channel needs its own filter, because the filter remembers past samples.
        if (filterOn)
            toneFilter[(size_t) ch].processSamples (s, n);
    }

    // A broken sample would stay in the low-pass's memory for good: the block goes silent and
    // the filter starts afresh.
    if (! allFinite (work, 2, n))
    {
        work.clear();
        resetToneFilter();
    }

    // A mono buffer gets the left result only, and channels past the second stay untouched.
    for (int ch = 0; ch < juce::jmin (2, channels); ++ch)
        buffer.copyFrom (ch, 0, work, ch, 0, n);
}

//==============================================================================
void EmbertineProcessor::saveExtraState (juce::ValueTree state)
{
    // The owner's own entries must already be in the state, since the values of shared parameters
    // are copied from them.
    nestEmbeddedState (*this, state, compressor);
    nestEmbeddedState (*this, state, graphicEq);
}

void EmbertineProcessor::loadExtraState (juce::ValueTree state)
{
    // Each embedded processor is given the owner's whole tree, the one its state was nested into,
    // and not the nested child.
    compressor.applyStateTree (state);
    graphicEq.applyStateTree (state);
}
