#include "effects/VibratoProcessor.h"

#include "core/MySharedData.h"
#include "core/processor/EffectEditorRegistry.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

namespace
{
using Row = EffectParameterRow;

const EffectParameterRow depthRow { "Depth", 0.05f, 10.0f, "ms", Row::unset, 5.0f };
const EffectParameterRow feedbackRow { "Feedback", 0.0f, 50.0f, "%", Row::unset, 5.0f };
const EffectParameterRow spreadRow { "Spread", 0.0f, 200.0f, "%", Row::unset, 150.0f, Row::unset, 0.5f };

juce::NormalisableRange<float> measures (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);

    if (centre > 0.0f)
        range.setSkewForCentre (centre);

    return range;
}
} // namespace

VibratoProcessor::VibratoProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lfo.loadDefaultPreset = false;
    delayStorage.setSize (2, 2048);
    delayStorage.clear();
    wetBlock.setSize (2, sliceLength);
    wetBlock.clear();
    feedbackStorage.setSize (2, 512);
    feedbackStorage.clear();

    for (auto& fifo : scopeFifos)
        fifo.setSize (1000);

    typeId = 35;
    enabledParam.setPlainValue (1.0f);

    lfo.generator.setWaveType (WaveGenerator::sine);
    LfoDelayRead::configureLfo (lfo);

    addRenamedAliasParameter (*this, "Mix", mixParam, "Mix");

    auto* depth = addParam (makeEffectParameter (depthRow));
    depth->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures (1.0f / 256.0f, 0.5f, 0.25f));
    depth->setBeatQuantisation (5);
    depth->setPlainValue (0.25f);

    addParam (makeEffectParameter (feedbackRow));

    auto* freq = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setUnits ("Hz");
    freq->getValueObject()->setFullAndCurrentRange (0.1f, 10.0f);
    freq->setNormalisedValue (0.1f, false, 0.0);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures (1.0f / 64.0f, 2.0f, 0.0f));
    freq->setBeatQuantisation (5);
    freq->setUnits ("meas");
    freq->setPlainValue (0.25f);

    addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::warpParam), "Skew");
    addParam (makeEffectParameter (spreadRow));

    // Both channels follow the same LFO.
    lfo.generator.setStereo (false);
    registerParameters();
}

VibratoProcessor::~VibratoProcessor()
{
    shutDownThreads();
}

juce::Component* VibratoProcessor::createEffectEditor()
{
    return EffectEditorRegistry::make (*this);
}

void VibratoProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
}

//==============================================================================
void VibratoProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar;
    delayStorage.setSize (2, juce::jmax (2048, bar, (int) (minRingSeconds * sampleRate)));
    delayStorage.clear();
    wetBlock.setSize (2, sliceLength);
    wetBlock.clear();
    feedbackStorage.setSize (2, juce::jmax (sliceLength, (int) (maxFeedbackSeconds * sampleRate), bar / 16));
    feedbackStorage.clear();

    writePosition = feedbackPosition = 0;
    previousDepth = previousFeedback = 0.0;
    resampler.prepare (sampleRate);
    delayRead.prepare (sliceLength);
    lfo.prepareToPlay (sampleRate, blockSize);
    updateRingLengths();
}

void VibratoProcessor::updateParameters()
{
    lfo.updateParameters();

    depthSamples = (double) getParam (depthIndex)->getPlainValue() * getSampleRate() / 1000.0;
    feedbackGain = (double) getParam (feedbackIndex)->getPlainValue() / 100.0;
    width = getParam (spreadIndex)->getPlainValue() / 100.0f;
}

void VibratoProcessor::updateRingLengths() noexcept
{
    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate()).samplesPerBar;

    // The read stays within twice the depth (at most 20 ms) behind the writing: any bar holds it.
    const auto delay = juce::jlimit (juce::jmin (2048, delayStorage.getNumSamples()), delayStorage.getNumSamples(), bar);

    if (delay != delayLength.load (std::memory_order_relaxed))
    {
        delayLength.store (delay, std::memory_order_relaxed);
        writePosition %= delay;
    }

    const auto sixteenth = juce::jlimit (sliceLength, juce::jmax (sliceLength, feedbackStorage.getNumSamples()), bar / 16);

    if (sixteenth != feedbackLength.load (std::memory_order_relaxed))
    {
        feedbackLength.store (sixteenth, std::memory_order_relaxed);
        feedbackPosition %= sixteenth;
    }
}

//==============================================================================
void VibratoProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (lfo.getCurrentPlayHead() == nullptr)
        lfo.setPlayHead (getCurrentPlayHead());

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (n <= 0 || channels <= 0)
        return;

    for (int start = 0; start < n; start += sliceLength)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (sliceLength, n - start));
        processSlice (slice);
    }
}

void VibratoProcessor::processSlice (juce::AudioBuffer<float>& slice)
{
    const int n = slice.getNumSamples();
    updateRingLengths();

    lfo.renderBlock (n);
    wetBlock.clear (0, n);

    // The wet sound of a sixteenth note ago comes back into the input, which goes into the ring.
    auto delayRing = leadingView (delayStorage, delayLength.load (std::memory_order_relaxed));
    auto feedbackRing = leadingView (feedbackStorage, feedbackLength.load (std::memory_order_relaxed));
    ringAddWithRamp (slice, feedbackRing, feedbackPosition, 1.0f, 1.0f, n);
    ringWriteWithRamp (delayRing, writePosition, stereoReadView (slice, n), 1.0f, 1.0f, n);

    // The read sits the depth behind the writing and swings by the depth-scaled LFO.
    delayRead.read (resampler, delayRing, lfo.workBuffer, wetBlock, n, depthSamples, previousDepth, depthSamples, writePosition);
    delayRead.correct (lfo.generator, wetBlock, n, LfoDelayRead::correctionScale (lfo.generator, getSampleRate(), correctionFactor), true);

    ringWriteWithRamp (feedbackRing, feedbackPosition, wetBlock, (float) previousFeedback, (float) feedbackGain, n);
    previousFeedback = feedbackGain;
    feedbackPosition = (feedbackPosition + n) % feedbackRing.getNumSamples();

    // Width: the side part scaled by "Spread" (100 % keeps it, 0 % is mono).
    float* left = wetBlock.getWritePointer (0);
    float* right = wetBlock.getWritePointer (1);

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

    // The wet result replaces the input; further channels take left and right in turn.
    for (int ch = 0; ch < slice.getNumChannels(); ++ch)
        slice.copyFrom (ch, 0, wetBlock, ch % 2, 0, n);
}

void VibratoProcessor::pushScope (int n) noexcept
{
    int next = scopePhase;

    for (; next < n; next += 10)
        for (int ch = 0; ch < 2; ++ch)
            scopeFifos[(size_t) ch].push (wetBlock.getReadPointer (ch, next), 1);

    scopePhase = next - n;
}

//==============================================================================
void VibratoProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, lfo);
}

void VibratoProcessor::loadExtraState (juce::ValueTree state)
{
    lfo.applyStateTree (state);
}
