/*
 * Adds a delayed copy of the input to itself, the delay swung by an embedded LFO. updateParameters
 * converts the controls into a base delay and a swing in samples, which process uses for the block
 * that follows. process writes the block into the ring first, then renders the LFO, reads the ring
 * back along its curve, smooths the steps and mixes. The write position and the previous base
 * delay carry over to the next block, and a few atomics publish the block's end state for
 * getPositions.
 */
#include "effects/ChorusProcessor.h"

#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

#include <cmath>

namespace
{
const EffectParameterRow delayRow { "Delay", 10.0f, 40.0f, "ms", EffectParameterRow::unset, EffectParameterRow::unset, 0.5f };
// A new chorus renders its LFO in stereo, and "Stereo" says so.
const EffectParameterRow stereoRow { "Stereo", 0.0f, 1.0f, "", EffectParameterRow::unset, 1.0f };
} // namespace

ChorusProcessor::ChorusProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      lfo (std::make_unique<WaveGenProcessor>())
{
    lfo->loadDefaultPreset = false;
    delayRing.setSize (2, 2048);
    delayRing.clear();
    delayedBlock.setSize (2, 512);
    delayedBlock.clear();

    typeId = 15;
    LfoDelayRead::configureLfo (*lfo);

    // Added in ParamIndex order. "Enabled" has no index here, so updateParameters reads
    // enabledParam directly.
    addAliasParameter (*this, mixParam);

    // The rate counts measures of the shared tempo: a cycle every quarter of a bar by default.
    auto* freq = addAliasParameter (*this, *lfo->getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setRange (0.1f, 10.0f);
    freq->setUnits ("Hz");
    juce::NormalisableRange<float> measures (1.0f / 8.0f, 2.0f);
    // Puts half a measure at the middle of the control, where a linear range would have about
    // 1.06.
    measures.setSkewForCentre (0.5f);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures);
    freq->setBeatQuantisation (5);

    auto* delay = addParam (makeEffectParameter (delayRow));
    delay->getValueObject()->setFullAndCurrentRange (10.0f, 40.0f);

    auto* depth = addAliasParameter (*this, *lfo->getParam (WaveGenProcessor::ampParam), "Depth");
    depth->getValueObject()->setFullAndCurrentRange (0.0f, 100.0f);
    depth->setNormalisedValue (0.5f, false, 0.0);

    auto* stereo = addParam (makeEffectParameter (stereoRow));
    stereo->getValueObject()->setIntegerOnly (true);
    stereo->setMidiMode (MidiParam::toggle);

    freq->setPlainValue (0.25f);
    registerParameters();
}

ChorusProcessor::~ChorusProcessor()
{
    shutDownThreads();
}

void ChorusProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo->setPlayHead (newPlayHead);
}

void ChorusProcessor::parameterValueChanged (int parameterIndex, float)
{
    // The sound takes "Stereo" at the start of a block; editors hear of the change here.
    if (parameterIndex == stereoIndex)
        notifyEditors();
}

//==============================================================================
void ChorusProcessor::prepare (double sampleRate, int blockSize)
{
    // Sets the rate that updateParameters later reads through getSampleRate.
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    delayedBlock.setSize (2, juce::jmax (1, blockSize));
    delayedBlock.clear();
    delayRing.setSize (2, juce::jmax (2048, (int) sampleRate));
    delayRing.clear();
    writeIndex = 0;

    resampler.prepare (sampleRate);
    delayRead.prepare (blockSize);
    lfo->prepareToPlay (sampleRate, blockSize);
}

void ChorusProcessor::updateParameters()
{
    lfo->updateParameters();
    lfo->generator.setStereo (isSwitchOn (*getParam (stereoIndex)));

    enabled = isSwitchOn (enabledParam);

    const auto rate = getSampleRate();
    auto* delay = getParam (delayIndex);
    // Whole samples: 25 ms at 44100 Hz is 1102.5, cut to 1102.
    baseDelay = std::trunc ((double) delay->getPlainValue() / 1000.0 * rate);

    // The swing is a share of the shortest base delay, and always shorter than the base delay.
    depthSamples = (double) getParam (depthIndex)->getNormalisedValue() * (double) delay->getCurrentRangeStart() / 1000.0 * rate;

    // At 10 ms and full depth both values are 441 samples at 44100 Hz, so the swing becomes 440,
    // one sample under the base delay.
    if (depthSamples >= baseDelay)
        depthSamples = baseDelay - 1.0;
}

void ChorusProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = juce::jmin (buffer.getNumSamples(), delayedBlock.getNumSamples());
    // The write comes before the read because the delay can be shorter than the block: 10 ms at
    // 48000 Hz is 480 samples, less than a block of 512.
    ringWriteWithRamp (delayRing, writeIndex, stereoReadView (buffer, n), 1.0f, 1.0f, n);

    if (enabled)
    {
        if (lfo->getCurrentPlayHead() == nullptr)
            lfo->setPlayHead (getCurrentPlayHead());

        delayedBlock.clear (0, n);
        lfo->renderBlock (n);
        delayRead.read (resampler, delayRing, lfo->workBuffer, delayedBlock, n, depthSamples, previousBaseDelay, baseDelay, writeIndex);
        delayRead.correct (lfo->generator, delayedBlock, n,
                           LfoDelayRead::correctionScale (lfo->generator, getSampleRate(), correctionFactor),
                           correctionEnabled.load (std::memory_order_relaxed));

        // The dry block is already in the ring, so it can be scaled in place; a mono block takes
        // only the first delayed channel.
        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        {
            buffer.applyGain (ch, 0, n, outputGain);
            buffer.addFrom (ch, 0, delayedBlock, ch, 0, n, outputGain);
        }
    }

    // Updated while disabled too, so switching on starts from the latest base delay and not from
    // an old one.
    previousBaseDelay = baseDelay;
    // Wraps at the ring's end: 47900 plus 512 in a ring of 48000 gives 412.
    writeIndex = (writeIndex + n) % delayRing.getNumSamples();

    shownWriteIndex.store (writeIndex, std::memory_order_relaxed);
    shownRingLength.store (delayRing.getNumSamples(), std::memory_order_relaxed);
    shownDelay.store ((float) baseDelay, std::memory_order_relaxed);
    // With the effect off or an empty block there is no fresh last LFO sample to show, so the
    // swing is 0.
    shownModulation.store (enabled && n > 0 ? depthSamples * (double) lfo->workBuffer.getSample (0, n - 1) : 0.0,
                           std::memory_order_relaxed);
}

ChorusProcessor::Positions ChorusProcessor::getPositions() const noexcept
{
    return { shownWriteIndex.load (std::memory_order_relaxed), shownRingLength.load (std::memory_order_relaxed),
             shownDelay.load (std::memory_order_relaxed), shownModulation.load (std::memory_order_relaxed) };
}

//==============================================================================
void ChorusProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, *lfo);
}

void ChorusProcessor::loadExtraState (juce::ValueTree state)
{
    // The LFO reads from the same tree this processor was given, with no child looked up here.
    lfo->applyStateTree (state);
}
