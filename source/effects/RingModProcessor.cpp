/*
 * Multiplies the input with an embedded oscillator and sends the product through a flanger, a
 * chorus and a filter, in that order, skipping those switched off. The constructor re-exposes
 * parameters of the embedded processors as this processor's own, so a control here acts on the
 * stage itself. prepare has to run before process, as it gives workBuffer its size. process fills
 * carrierBuffer and workBuffer, and pushScope reads both afterwards. On loading, the embedded
 * states are applied first and a tone depth saved under the spaced key after them.
 */
#include "effects/RingModProcessor.h"

#include "effects/EffectParameters.h"

#include <cmath>

namespace
{
/** The carrier's note range (MIDI notes, 8 Hz to 12.5 kHz) and its starting note (middle C). */
constexpr float lowestNote = 0.0f, highestNote = 127.0f, startNote = 60.0f;

/** Measures of a synced carrier: 1/256 to 2, a quarter measure in the middle of the control. */
juce::NormalisableRange<float> carrierMeasures()
{
    // The skew puts the middle of the control at a proportion of 0.12328767 of the range: 1/256 +
    // 0.12328767 x (2 - 1/256) = 0.25 measures.
    juce::NormalisableRange<float> range (1.0f / 256.0f, 2.0f);
    range.skew = std::log (0.5f) / std::log (0.12328767f);
    return range;
}
} // namespace

RingModProcessor::RingModProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    for (auto* inner : embeddedProcessors())
        inner->loadDefaultPreset = false;

    typeId = 32;
    carrierBuffer.clear();
    configureCarrier();

    // The aliases have to be appended in the order of ParamIndex, because lookups such as getParam
    // (toneDepthIndex) find them by position.
    addAliasParameter (*this, enabledParam, "Enabled");
    addAliasParameter (*this, mixParam);

    for (auto index : { WaveGenProcessor::freqParam, WaveGenProcessor::warpParam, WaveGenProcessor::phaseParam,
                        WaveGenProcessor::toneParam, WaveGenProcessor::toneDepthParam })
        addAliasParameter (*this, *carrier.getParam (index));

    // The stage's name in front keeps apart parameters that would otherwise be hard to tell from
    // each other, such as the three stage mixes.
    const auto stageAlias = [this] (const char* name, MidiParam& source)
    {
        return addRenamedAliasParameter (*this, name, source, name);
    };

    stageAlias ("Flanger Enable", flanger.enabledParam);
    stageAlias ("Flanger Mix", *flanger.getParam (FlangerProcessor::mixIndex));
    stageAlias ("Flanger F", *flanger.getParam (FlangerProcessor::freqIndex))->setBeatQuantisation (3);
    stageAlias ("Flanger Feedback", *flanger.getParam (FlangerProcessor::feedbackIndex));
    stageAlias ("Chorus Enable", chorus.enabledParam);
    stageAlias ("Chorus Mix", *chorus.getParam (ChorusProcessor::mixIndex));
    stageAlias ("Chorus F", *chorus.getParam (ChorusProcessor::freqIndex));
    stageAlias ("Chorus Depth", *chorus.getParam (ChorusProcessor::depthIndex));
    stageAlias ("Filter Enable", filterStage.enabledParam);
    stageAlias ("Filter Mix", *filterStage.getParam (AutoFilterProcessor::mixIndex));
    stageAlias ("Filter F", *filterStage.getParam (AutoFilterProcessor::freqIndex));
    stageAlias ("Filter Res", *filterStage.getParam (AutoFilterProcessor::resIndex));

    // Flanger depth and spread and the chorus's stereo setting have no alias here, so their
    // starting values are set on the stages themselves.
    flanger.getParam (FlangerProcessor::mixIndex)->setNormalisedValue (1.0f, false, 0.0);
    flanger.getParam (FlangerProcessor::feedbackIndex)->setNormalisedValue (0.2f, false, 0.0);
    flanger.getParam (FlangerProcessor::depthIndex)->setNormalisedValue (0.03f, false, 0.0);
    flanger.getParam (FlangerProcessor::spreadIndex)->setPlainValue (1.0f);
    filterStage.getParam (AutoFilterProcessor::mixIndex)->setNormalisedValue (1.0f, false, 0.0);
    filterStage.getParam (AutoFilterProcessor::resIndex)->setPlainValue (1.2f);
    chorus.getParam (ChorusProcessor::stereoIndex)->setPlainValue (1.0f);
    chorus.getParam (ChorusProcessor::depthIndex)->setNormalisedValue (0.66f, false, 0.0);

    // The stages start switched off. Each one's own output stage mixes its input back in (see
    // runStage), so each keeps a dry copy.
    for (auto* stage : std::initializer_list<InternalPlugin*> { &flanger, &chorus, &filterStage })
    {
        stage->enabledParam.setPlainValue (0.0f);
        stage->setKeepsDryCopy (true);
    }

    scopeFifo.setSize (scopeFifoSize);

    // Registering also makes this processor a listener of every parameter (dirty marking).
    registerParameters();
}

RingModProcessor::~RingModProcessor()
{
    shutDownThreads();
}

void RingModProcessor::configureCarrier()
{
    carrier.configureAsCarrier();
    carrier.generator.setWaveType (WaveGenerator::sine);
    carrier.generator.clear();

    // The right channel's carrier is inverted: the sidebands come out in opposite polarity on
    // the two sides, which widens the image.
    carrier.generator.setStereo (true);
    carrier.generator.setOvertoneDepth (8.0f);

    auto* freq = carrier.getParam (WaveGenProcessor::freqParam);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, { lowestNote, highestNote });
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, carrierMeasures());
    freq->setPlainValue (startNote);
    // The default is given as a position in the range, not as a note: 60 / 127 is about 0.472.
    freq->setDefaultValue ((startNote - lowestNote) / (highestNote - lowestNote), true);
}

void RingModProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);

    for (auto* inner : embeddedProcessors())
        inner->setPlayHead (newPlayHead);
}

void RingModProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    filterStage.prepareToPlay (sampleRate, blockSize);

    const auto length = 2 * juce::jmax (1, blockSize);
    carrierBuffer.setSize (2, length);
    workBuffer.setSize (2, length);
    carrierBuffer.clear();
    workBuffer.clear();
    scopePhase = 0;

    carrier.prepareToPlay (sampleRate, blockSize);
    flanger.prepareToPlay (sampleRate, blockSize);
    chorus.prepareToPlay (sampleRate, blockSize);
}

// A stage that is off is not run at all and leaves the work buffer untouched. For one that is on,
// the effect has to be computed before its output stage can mix the dry copy back in.
void RingModProcessor::runStage (InternalPlugin& stage, juce::AudioBuffer<float>& work, juce::MidiBuffer& midi)
{
    if (! isSwitchOn (stage.enabledParam))
        return;

    stage.processBlock (work, midi);
    stage.applyOutputStage (work);
}

void RingModProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jlimit (1, 2, buffer.getNumChannels());

    // The base runs blocks in slices of at most the prepared size, so the buffers sized by
    // prepare always hold a block; views on them allocate nothing.
    if (n <= 0 || buffer.getNumChannels() == 0 || n > carrierBuffer.getNumSamples())
        return;

    // Both views share memory with the member buffers, so what is written through them is what
    // pushScope reads.
    juce::AudioBuffer<float> carrierBlock (carrierBuffer.getArrayOfWritePointers(), 2, n);
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), 2, n);

    carrier.processBlock (carrierBlock, midi);

    // With a mono block the loop below fills only the left channel; without clearing, the right
    // one would bring the previous block's samples into the stereo stages.
    work.clear();

    for (int ch = 0; ch < channels; ++ch)
    {
        // A product of two sines holds only their sum and difference frequencies: 440 Hz with a
        // carrier of 100 Hz gives 340 and 540 Hz.
        juce::FloatVectorOperations::multiply (work.getWritePointer (ch), buffer.getReadPointer (ch),
                                               carrierBlock.getReadPointer (ch), n);
    }

    runStage (flanger, work, midi);
    runStage (chorus, work, midi);
    runStage (filterStage, work, midi);

    pushScope (n);

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, work, ch, 0, n);
}

// Carries the spacing across blocks: with n = 100 and a phase of 0 it pushes samples 0 to 96,
// stops at s = 112 and keeps 12 for the next block. A block no longer than the phase pushes
// nothing and only lowers the phase.
void RingModProcessor::pushScope (int n) noexcept
{
    const auto* out = workBuffer.getReadPointer (0);
    const auto* wave = carrierBuffer.getReadPointer (0);

    int s = scopePhase;

    for (; s < n; s += scopeDecimation)
    {
        const auto value = out[s] + wave[s];
        scopeFifo.push (&value, 1);
    }

    scopePhase = s - n;
}

void RingModProcessor::saveExtraState (juce::ValueTree state)
{
    for (auto* inner : embeddedProcessors())
        nestEmbeddedState (*this, state, *inner);
}

void RingModProcessor::loadExtraParameterValues (const juce::ValueTree& state)
{
    applySpacedToneDepth (state);
}

// Rebuilds the spaced entry as a child named by the parameter's identifier, inside a temporary
// tree of the state's type, and loads the parameter from that, so the state itself stays
// unchanged. A missing child has no properties, so a state without a spaced value changes nothing.
void RingModProcessor::applySpacedToneDepth (const juce::ValueTree& state)
{
    auto* toneDepth = getParam (toneDepthIndex);
    const auto spaced = state.getChildWithName (spacedToneDepthKey);

    if (toneDepth == nullptr || ! spaced.hasProperty ("value")
        || state.getChildWithName (toneDepth->getIdentifier()).hasProperty ("value"))
        return;

    juce::ValueTree underOwnKey (toneDepth->getIdentifier());
    underOwnKey.copyPropertiesAndChildrenFrom (spaced, nullptr);
    juce::ValueTree holder (state.getType());
    holder.appendChild (underOwnKey, nullptr);
    toneDepth->loadState (holder);
}

void RingModProcessor::loadExtraState (juce::ValueTree state)
{
    for (auto* inner : embeddedProcessors())
        inner->applyStateTree (state);

    // The carrier's own nested state comes first; a value saved under the spaced key is the
    // one the state gives the ring modulator.
    applySpacedToneDepth (state);

    for (auto index : { flangerFreqIndex, chorusFreqIndex })
        if (auto* vo = getParam (index)->getValueObject())
            vo->resetCurrentRange();

    // Sent last, so listeners refresh from the fully loaded values.
    sendChangeMessage();
}
