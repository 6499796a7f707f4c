#include "effects/TremoloProcessor.h"

#include "core/MySharedData.h"
#include "effects/EffectParameters.h"

#include <cmath>

TremoloProcessor::TremoloProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lfo.loadDefaultPreset = false;
    typeId = 34;
    enabledParam.setPlainValue (1.0f);

    lfo.generator.setWaveType (WaveGenerator::sine);
    lfo.generator.setMode (WaveGenerator::bandLimited);
    lfo.generator.clear();

    addAliasParameter (*this, mixParam, "Mix");

    auto* depth = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::ampParam), "Depth");
    depth->getValueObject()->setFullAndCurrentRange (0.0f, 100.0f);
    depth->setRange (0.0f, 100.0f);
    depth->setUnits ("%");

    // The rate counts measures of the shared tempo: a tenth of a bar per cycle unless set otherwise.
    auto* freq = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setUnits ("Hz");
    freq->getValueObject()->setFullAndCurrentRange (0.1f, 10.0f);
    freq->setNormalisedValue (0.1f, false, 0.0);
    freq->setUnits ("meas");
    juce::NormalisableRange<float> measures (1.0f / 256.0f, 0.5f);
    measures.setSkewForCentre (0.25f);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures);
    freq->setBeatQuantisation (5);

    addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::warpParam), "Skew");

    depth->setPlainValue (8.0f);
    freq->setPlainValue (0.1f);
    lfo.generator.setStereo (false);
    registerParameters();
}

TremoloProcessor::~TremoloProcessor()
{
    shutDownThreads();
}

void TremoloProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
}

void TremoloProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    lfo.prepareToPlay (sampleRate, blockSize);
}

void TremoloProcessor::updateParameters()
{
    lfo.updateParameters();
}

double TremoloProcessor::phaseAt (const juce::AudioPlayHead::PositionInfo& position) const noexcept
{
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto signature = position.getTimeSignature();
    const auto beatsPerBar = (double) juce::jlimit (2, 20, signature.hasValue() ? signature->numerator : 4);
    const auto measures = juce::jmax (1.0 / 256.0, (double) lfo.getParam (WaveGenProcessor::freqParam)->getPlainValue());
    const auto cycles = position.getPpqPosition().orFallback (0.0) / beatsPerBar / measures;
    const auto phase = std::fmod ((cycles - std::floor (cycles)) * twoPi + (double) lfo.generator.getPhaseOffsetTarget(), twoPi);
    return phase < 0.0 ? phase + twoPi : phase;
}

void TremoloProcessor::lockToTransport() noexcept
{
    // While the transport plays, a rate in measures takes its phase from the song position; a
    // stopped transport (or a rate in Hz) lets the LFO run free.
    const auto position = shared->getPlayHead().getPositionInfo();
    lfo.playing = position.getIsPlaying();   // the LFO's own catch-up on transport start is not needed

    if (! position.getIsPlaying() || lfo.getParam (WaveGenProcessor::freqParam)->getUnits() != "meas")
        return;

    lfo.generator.setPhase ((float) phaseAt (position));
}

void TremoloProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());

    if (n <= 0 || channels <= 0)
        return;

    if (lfo.getCurrentPlayHead() == nullptr)
        lfo.setPlayHead (getCurrentPlayHead());

    lockToTransport();

    // The LFO block comes scaled by the depth d (ramped over the block) and by the generator's
    // own level on each side: L = d x level x wave, so with w = L / level the gain
    // 1 - (d - w) / 2 swings between 1 - d and 1.
    const float startDepth = lfo.lastAmplitude;
    lfo.renderBlock (n);
    const float endDepth = lfo.lastAmplitude;
    const float depthStep = (endDepth - startDepth) / (float) n;
    const float pan = lfo.generator.getPan();
    const float volume = lfo.generator.getVolume();

    for (int ch = 0; ch < channels; ++ch)
    {
        const float level = AudioNode::panGain (pan, ch == 1) * volume;
        const float toWave = level > 0.0f ? 1.0f / level : 0.0f;
        const float* wave = lfo.workBuffer.getReadPointer (ch);
        float* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const float depth = startDepth + depthStep * (float) i;
            samples[i] *= juce::jlimit (0.0f, 1.0f, 1.0f - 0.5f * (depth - wave[i] * toWave));
        }
    }
}

void TremoloProcessor::saveExtraState (juce::ValueTree state)
{
    nestEmbeddedState (*this, state, lfo);
}

void TremoloProcessor::loadExtraState (juce::ValueTree state)
{
    lfo.applyStateTree (state);
}
