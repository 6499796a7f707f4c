#include "effects/AutoFilterProcessor.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"

namespace
{
    template <class Design>
    std::unique_ptr<Dsp::Filter> smoothed (int transition)
    {
        return std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormI>> (transition);
    }
}

std::unique_ptr<Dsp::Filter> AutoFilterProcessor::createDesign (int type, int transition)
{
    using namespace Dsp::RBJ::Design;

    switch (type)
    {
        case lowPass:   return smoothed<LowPass> (transition);
        case highPass:  return smoothed<HighPass> (transition);
        case bandPass1: return smoothed<BandPass1> (transition);
        case bandPass2: return smoothed<BandPass2> (transition);
        case bandStop:  return smoothed<BandStop> (transition);
        case lowShelf:  return smoothed<LowShelf> (transition);
        case highShelf: return smoothed<HighShelf> (transition);
        case bandShelf: return smoothed<BandShelf> (transition);
        case allPass:   return smoothed<AllPass> (transition);
        default:        return {};
    }
}

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser.loadDefaultPreset = false;
    lfo.loadDefaultPreset = false;

    typeId = 2;
    workBuffer.setSize (2, 512);
    workBuffer.clear();
    enabledParam.getValueObject()->setValue (1.0f);

    filter = createDesign (bandPass2, 512);

    auto* enabledAlias = addParam (new MidiParam (enabledParam));
    enabledAlias->setDisplayName ("Enabled");

    auto* mixAlias = addParam (new MidiParam (mixParam));
    mixAlias->setDefaultValue (1.0f, true);

    auto* freq = addParam (new MidiParam ("Freq", melSpectrumRange));
    freq->setRange (20.0f, 20000.0f);
    freq->setUnits ("Hz");
    freq->setPlainValue (8000.1f);
    freq->setDefaultValue (0.5f, true);
    freq->setSkewForCentre (6000.0f);

    auto* res = addParam (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    res->setRange (0.1f, 2.0f);
    res->setPlainValue (1.0f);
    res->setDefaultValue (0.5f, true);

    auto* lfoFreq = addParam (new MidiParam ("LFO Freq", *lfo.getParam (WaveGenProcessor::freqParam)));
    lfoFreq->setDisplayName ("LFO Freq");

    auto* lfoAmp = addParam (new MidiParam ("LFO Amp", *lfo.getParam (WaveGenProcessor::ampParam)));
    lfoAmp->setDisplayName ("LFO %");

    auto* lfoWarp = addParam (new MidiParam ("LFO Warp", *lfo.getParam (WaveGenProcessor::warpParam)));
    lfoWarp->setDisplayName ("Warp");
    lfoWarp->setDefaultValue (0.5f, true);

    auto* lfoPhase = addParam (new MidiParam ("LFO Phase", *lfo.getParam (WaveGenProcessor::phaseParam)));
    lfoPhase->setDisplayName ("Phase");
    lfoPhase->setDefaultValue (0.5f, true);

    lfo.generator.setWaveType (WaveGenerator::sine);
    lfo.generator.clear();
    lfo.enabledParam.getValueObject()->setValue (1.0f);

    modulationInput = 0.0f;
    filter->setParam (0, 44100.0);
    filter->setParam (1, 8000.0);

    setFilterType (lowPass);
    registerParameters();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    shutDownThreads();
}

juce::Component* AutoFilterProcessor::createEffectEditor()
{
    // The filter stage's editor lives with the effect editors; until it is there the stage
    // offers none.
    return nullptr;
}

void AutoFilterProcessor::reset()
{
    const juce::ScopedLock sl (filterLock);
    filter->reset();
}

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

void AutoFilterProcessor::setFilterType (int type)
{
    // Built outside the lock, so the audio thread never waits for an allocation.
    auto replacement = createDesign (type);
    std::unique_ptr<Dsp::Filter> previous;

    {
        const juce::ScopedLock sl (filterLock);
        filterType = type;

        if (replacement != nullptr)
        {
            replacement->copyParamsFrom (filter.get());
            previous = std::exchange (filter, std::move (replacement));
            filter->reset();

            const auto sharedRate = shared->getSampleRate();

            if (sharedRate != 0.0)
                filter->setParam (0, sharedRate);
        }

        applyFreqAndResToSlots();
    }

    sendChangeMessage();

    const juce::ScopedLock sl (filterLock);
    filter->reset();
}

void AutoFilterProcessor::applyFreqAndResToSlots()
{
    const auto freq = (double) getParam (freqIndex)->getPlainValue();
    const auto res = juce::jlimit (0.05, 15.0, (double) getParam (resIndex)->getPlainValue());

    for (int i = 0; i < filter->getNumParams(); ++i)
    {
        const juce::String label (filter->getParamInfo (i).getLabel());

        if (label == "Fc")
            filter->setParam (i, freq);
        else if (label == "Q")
            filter->setParam (i, res);
    }
}

void AutoFilterProcessor::prepare (double sampleRate, int blockSize)
{
    {
        const juce::ScopedLock sl (filterLock);
        filter->reset();

        if (sampleRate != 0.0)
            filter->setParam (0, sampleRate);

        if (workBuffer.getNumSamples() != blockSize)
            workBuffer.setSize (2, juce::jmax (1, blockSize));

        workBuffer.clear();
    }

    analyser.prepareToPlay (sampleRate, blockSize);
    lfo.prepareToPlay (sampleRate, blockSize);
}

void AutoFilterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock sl (filterLock);

    if (shared->getSampleRate() == 0.0)
        return;

    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), 2);

    if (workBuffer.getNumSamples() != n)
        workBuffer.setSize (2, n, false, false, true);

    if (lfo.enabledParam.getPlainValue() != 0.0f)
    {
        const auto tempo = shared->getPlayHead().getBpm();

        if (tempo != lfo.lastTempo)
        {
            lfo.updateFrequency();
            lfo.lastTempo = tempo;
        }

        auto& generator = lfo.generator;
        generator.advance (n);
        const auto value = (double) generator.waveformAt (generator.warpPhase (generator.getPhase()));

        auto* freq = getParam (freqIndex);
        const auto u = value * (double) getParam (lfoAmpIndex)->getNormalisedValue() * 0.3
                     + (double) freq->getNormalisedValue()
                     + (double) modulationInput * 0.5;
        const auto cutoff = freq->convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, u));

        if (std::abs (lastCutoff - cutoff) > 0.01f)
        {
            lastCutoff = cutoff;
            filter->setParam (1, cutoff);
        }
    }

    for (int ch = 0; ch < channels; ++ch)
        workBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    filter->process (n, workBuffer.getArrayOfWritePointers());
    analyser.processBlock (workBuffer, midi);

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, workBuffer, ch, 0, n);
}

void AutoFilterProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex != -1)
    {
        InternalPlugin::parameterValueChanged (parameterIndex, newValue);

        if (parameterIndex == freqIndex)
        {
            const auto plain = getParam (freqIndex)->getPlainValue();

            if (plain == 0.0f)
                return;

            const juce::ScopedLock sl (filterLock);
            filter->setParam (1, plain);
        }
        else if (parameterIndex == resIndex)
        {
            const juce::ScopedLock sl (filterLock);
            const auto native = filter->getParamInfo (2).toNativeValue (getParam (resIndex)->getNormalisedValue());
            filter->setParam (2, native);
        }
    }

    sendChangeMessage();
}

void AutoFilterProcessor::saveExtraState (juce::ValueTree state)
{
    state.setProperty ("filterType", getFilterType(), nullptr);
    lfo.copyStateUnderLock (state);
}

void AutoFilterProcessor::loadExtraState (juce::ValueTree state)
{
    setFilterType ((int) state.getProperty ("filterType", 1));
    lfo.applyStateTree (state);
    sendChangeMessage();
}
