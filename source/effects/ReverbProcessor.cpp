/*
 * Adds a delayed, fully wet reverberation under the input. updateParameters turns the controls
 * into reverb settings and a pre-delay in samples, and process then uses both on a stereo copy
 * held in workBuffer. The copy passes through the filter, the reverb and the pre-delay ring before
 * it is mixed back. prepare has to size the ring first, because the ring's length limits the
 * pre-delay, and writeIndex carries the position in the ring from one block to the next.
 */
#include "effects/ReverbProcessor.h"

#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

namespace
{
using Row = EffectParameterRow;

// These rows are added after the mix alias, so their order has to match ParamIndex from
// preDelayIndex on.
const EffectParameterRow parameterTable[] = {
    { "PreDelay", 0.0f, 200.0f, "ms", 15.0f, Row::unset, Row::unset, 0.2f },
    { "Size",     0.0f, 100.0f, "%",  Row::unset, Row::unset, 0.5f, 0.5f },
    { "Damping",  0.0f, 100.0f, "%",  Row::unset, Row::unset, 0.5f, 0.5f },
    { "Width",    0.0f, 100.0f, "%",  Row::unset, Row::unset, 0.5f, 0.5f },
    { "Freeze",   0.0f, 1.0f,   nullptr, Row::unset, Row::unset, 0.0f, 0.0f },
};

float percentOf (const MidiParam& param) noexcept
{
    return juce::jlimit (0.0f, 1.0f, param.getPlainValue() / 100.0f);
}

bool sameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel
        && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
}
} // namespace

ReverbProcessor::ReverbProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      reverb (std::make_unique<CombAllpassReverb>())
{
    filter.loadDefaultPreset = false;
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    preDelayRing.setSize (2, 22050);
    preDelayRing.clear();

    typeId = 10;
    enabledParam.setPlainValue (0.0f);

    addAliasParameter (*this, mixParam);

    for (const auto& row : parameterTable)
        addParam (makeEffectParameter (row));

    registerParameters();
}

ReverbProcessor::~ReverbProcessor()
{
    // The body of a destructor runs before the members are destroyed, so the filter and the reverb
    // still exist during this call.
    shutDownThreads();
}

void ReverbProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    filter.setPlayHead (newPlayHead);
}

void ReverbProcessor::parameterValueChanged (int parameterIndex, float)
{
    // The sound takes every value at the start of a block; editors hear of changes here.
    if (parameterIndex >= sizeIndex)
        notifyEditors();
}

//==============================================================================
void ReverbProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    filter.prepareToPlay (sampleRate, blockSize);

    if (sampleRate > 0.0)
        reverb->setSampleRate (sampleRate);

    reverb->reset();

    // Half a second is the larger term for ordinary blocks: at 48000 Hz and 512 samples it gives
    // 24000 against 9600 + 512 + 1 = 10113. Only a very long block makes the second term win.
    const auto ringLength = juce::jmax ((int) (0.5 * sampleRate), (int) (maxPreDelayMs / 1000.0 * sampleRate) + blockSize + 1);
    preDelayRing.setSize (2, juce::jmax (1, ringLength));
    preDelayRing.clear();
    // The ring may be shorter than before, so an old index could lie past its end.
    writeIndex = 0;

    workBuffer.setSize (2, juce::jmax (1, blockSize));
    workBuffer.clear();
}

void ReverbProcessor::updateParameters()
{
    juce::Reverb::Parameters settings;
    settings.roomSize = percentOf (*getParam (sizeIndex));
    settings.damping = percentOf (*getParam (dampingIndex));
    settings.width = percentOf (*getParam (widthIndex));
    settings.freezeMode = juce::jlimit (0.0f, 1.0f, getParam (freezeIndex)->getPlainValue());
    settings.wetLevel = 1.0f;
    settings.dryLevel = 0.0f;

    if (! sameSettings (settings, applied))
    {
        applied = settings;
        reverb->setParameters (settings);
    }

    // The ring must hold the delay plus one whole block, or writing a block would overwrite
    // samples still to be read. Rounding up turns 15 ms at 44100 Hz (661.5 samples) into 662.
    const auto maxDelay = preDelayRing.getNumSamples() - juce::jmax (1, getPreparedBlockSize());
    preDelaySamples = juce::jlimit (0, juce::jmax (0, maxDelay),
                                    (int) std::ceil (getSampleRate() / 1000.0 * getParam (preDelayIndex)->getPlainValue()));
}

void ReverbProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), workBuffer.getNumSamples());
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    auto wet = leadingView (workBuffer, n);
    copyToStereo (wet, buffer, n);

    if (isSwitchOn (filter.enabledParam))
        filter.processBlock (wet, midi);

    reverb->processStereo (wet.getWritePointer (0), wet.getWritePointer (1), n);

    // The reverberation comes out "PreDelay" later than the reverb made it.
    const int ringLength = preDelayRing.getNumSamples();
    // Writing comes before reading, so a pre-delay of 0 returns the block just written. Adding
    // ringLength keeps the read index from going negative: 100 - 662 + 22050 gives 21488.
    ringWriteWithRamp (preDelayRing, writeIndex, wet, 1.0f, 1.0f);
    ringReadWithRamp (wet, preDelayRing, (writeIndex - preDelaySamples + ringLength) % ringLength, 1.0f, 1.0f);
    writeIndex = (writeIndex + n) % ringLength;

    for (int ch = 0; ch < channels; ++ch)
    {
        buffer.applyGain (ch, 0, n, dryGain);
        buffer.addFrom (ch, 0, wet, ch, 0, n, wetGain);
    }

    // The reverb, the filter and the ring carry earlier samples into later blocks, so one
    // non-finite value could spoil the sound long after it arrived.
    if (! allFinite (buffer, channels, n))
    {
        restartFromSilence();
        buffer.clear();
    }
}

void ReverbProcessor::restartFromSilence()
{
    reverb->reset();
    filter.reset();
    // writeIndex can stay where it is, since every position in the cleared ring is silent.
    preDelayRing.clear();
}

//==============================================================================
void ReverbProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, filter);
}

void ReverbProcessor::loadExtraState (juce::ValueTree state)
{
    filter.applyStateTree (state);
}
