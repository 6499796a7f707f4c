#include "effects/FlangerProcessor.h"

#include "core/MySharedData.h"
#include "core/processor/EffectEditorRegistry.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

namespace
{
const EffectParameterRow feedbackRow { "Feedback", 0.0f, 50.0f, "%", EffectParameterRow::unset, 5.0f };
const EffectParameterRow spreadRow { "Spread", 0.0f, 200.0f, "%", EffectParameterRow::unset, 150.0f,
                                       EffectParameterRow::unset, 0.5f };

juce::NormalisableRange<float> measuresWithCentre (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

FlangerProcessor::FlangerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lfo.loadDefaultPreset = false;
    delayRing.setSize (2, 2048);
    delayRing.clear();
    delayedBlock.setSize (2, sliceLength);
    delayedBlock.clear();
    feedbackStorage.setSize (2, 512);
    feedbackStorage.clear();

    for (auto& fifo : scopeFifos)
        fifo.setSize (1000);

    typeId = 8;
    enabledParam.setPlainValue (1.0f);

    lfo.generator.setWaveType (WaveGenerator::sine);
    lfo.generator.clear();
    LfoDelayRead::configureLfo (lfo);

    auto* mix = addAliasParameter (*this, mixParam);
    mix->setPlainValue (100.0f);

    auto* depth = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::ampParam), "Depth");
    depth->getValueObject()->setFullAndCurrentRange (0.025f, 10.0f);
    depth->setUnits ("ms");
    depth->setPlainValue (8.0f);

    addParam (makeEffectParameter (feedbackRow));

    // The rate counts measures of the shared tempo: one cycle per bar unless set otherwise.
    auto* freq = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setUnits ("Hz");
    freq->getValueObject()->setFullAndCurrentRange (0.1f, 10.0f);
    freq->setNormalisedValue (0.1f, false, 0.0);
    freq->setUnits ("meas");
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measuresWithCentre (1.0f / 64.0f, 4.0f, 0.5f));
    freq->setBeatQuantisation (5);

    addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::warpParam), "Warp");
    addParam (makeEffectParameter (spreadRow));

    freq->setPlainValue (1.0f);
    registerParameters();
}

FlangerProcessor::~FlangerProcessor()
{
    shutDownThreads();
}

juce::Component* FlangerProcessor::createEffectEditor()
{
    return EffectEditorRegistry::make (*this);
}

void FlangerProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
}

//==============================================================================
void FlangerProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    delayRing.setSize (2, juce::jmax (2048, (int) (2.0 * sampleRate)));
    delayRing.clear();
    delayedBlock.setSize (2, sliceLength);
    delayedBlock.clear();

    const auto sixteenth = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar / 16;
    feedbackStorage.setSize (2, juce::jmax (sliceLength, (int) (maxFeedbackSeconds * sampleRate), sixteenth));
    feedbackStorage.clear();

    writePosition = feedbackPosition = 0;
    resampler.prepare (sampleRate);
    delayRead.prepare (sliceLength);
    lfo.prepareToPlay (sampleRate, blockSize);
    updateFeedbackLength();
}

void FlangerProcessor::updateParameters()
{
    lfo.updateParameters();

    depthSamples = (double) getParam (depthIndex)->getPlainValue() * getSampleRate() / 1000.0;
    feedbackGain = (double) getParam (feedbackIndex)->getPlainValue() / 100.0;
    width = 2.0f * getParam (spreadIndex)->getNormalisedValue();
}

void FlangerProcessor::updateFeedbackLength() noexcept
{
    const auto sixteenth = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate()).samplesPerBar / 16;
    const auto length = juce::jlimit (sliceLength, juce::jmax (sliceLength, feedbackStorage.getNumSamples()), sixteenth);

    if (length != feedbackLength.load (std::memory_order_relaxed))
    {
        feedbackLength.store (length, std::memory_order_relaxed);
        feedbackPosition %= length;
    }
}

//==============================================================================
void FlangerProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (lfo.getCurrentPlayHead() == nullptr)
        lfo.setPlayHead (getCurrentPlayHead());

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());

    for (int start = 0; start < n; start += sliceLength)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (sliceLength, n - start));
        processSlice (slice);
    }
}

void FlangerProcessor::processSlice (juce::AudioBuffer<float>& slice)
{
    const int n = slice.getNumSamples();
    updateFeedbackLength();

    lfo.renderBlock (n);
    delayedBlock.clear (0, n);

    // The delayed sound of one sixteenth note ago comes back into the input.
    auto feedbackRing = leadingView (feedbackStorage, feedbackLength.load (std::memory_order_relaxed));
    ringAddWithRamp (slice, feedbackRing, feedbackPosition, 1.0f, 1.0f, n);
    ringWriteWithRamp (delayRing, writePosition, stereoReadView (slice, n), 1.0f, 1.0f, n);

    delayRead.read (resampler, delayRing, lfo.workBuffer, delayedBlock, n, depthSamples, previousDepth, depthSamples, writePosition);
    delayRead.correct (lfo.generator, delayedBlock, n,
                       LfoDelayRead::correctionScale (lfo.generator, getSampleRate(), correctionFactor),
                       correctionEnabled.load (std::memory_order_relaxed));

    ringWriteWithRamp (feedbackRing, feedbackPosition, delayedBlock, (float) previousFeedback, (float) feedbackGain, n);
    previousFeedback = feedbackGain;
    feedbackPosition = (feedbackPosition + n) % feedbackRing.getNumSamples();

    // Width: the side part of the delayed signal scaled by "Spread" (100 % leaves it as it is).
    float* left = delayedBlock.getWritePointer (0);
    float* right = delayedBlock.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (right[i] - left[i]) * width;
        left[i] = mid - side;
        right[i] = mid + side;
    }

    previousDepth = depthSamples;
    writePosition = (writePosition + n) % delayRing.getNumSamples();
    pushScope (n);

    for (int ch = 0; ch < slice.getNumChannels(); ++ch)
    {
        slice.applyGain (ch, 0, n, outputGain);
        slice.addFrom (ch, 0, delayedBlock, ch, 0, n, outputGain);
    }
}

void FlangerProcessor::pushScope (int n) noexcept
{
    int next = scopePhase;

    for (; next < n; next += 10)
        for (int ch = 0; ch < 2; ++ch)
            scopeFifos[(size_t) ch].push (delayedBlock.getReadPointer (ch, next), 1);

    scopePhase = next - n;
}

//==============================================================================
void FlangerProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, lfo);
}

void FlangerProcessor::loadExtraState (juce::ValueTree state)
{
    lfo.applyStateTree (state);
}
