/*
 * Filters audio with one of nine designs whose cutoff an LFO can sweep, and keeps a second design
 * for display. setFilterType builds both and leaves the audio one in pendingFilter.
 * takePendingDesign, called from prepare and updateParameters, moves it into filter and parks the
 * old one in retiredFilter, which the next setFilterType or the destructor frees. This way the
 * block code neither builds nor deletes a design. updateParameters has to run before process for
 * knob changes to be heard, while the swept cutoff is set in process itself.
 */
#include "effects/AutoFilterProcessor.h"


#include "core/MySharedData.h"
#include "core/SharedConstants.h"

namespace
{
    // The filter handles two channels and spreads a parameter change over the given number of
    // samples, so that a moving cutoff does not click.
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
        // An unknown type gives null, which setFilterType checks before it replaces either design.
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
    enabledParam.getValueObject()->setValue (1.0f);

    filter = createDesign (bandPass2, 512);
    displayFilter = createDesign (bandPass2, 512);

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

    // Needs "Freq" and "Res" to exist, because it reads them to set up the new designs. Taking the
    // design straight away makes the low-pass the running filter before the first block.
    setFilterType (lowPass);
    takePendingDesign();
    registerParameters();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    // Comes before the two slots are emptied. They hold plain pointers, so a design still waiting
    // in one would otherwise leak.
    shutDownThreads();
    delete pendingFilter.exchange (nullptr);
    delete retiredFilter.exchange (nullptr);
}

void AutoFilterProcessor::reset()
{
    filter->reset();
}

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    // The LFO and the analyser are processors of their own and have to be given the play head
    // separately.
    lfo.setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

double AutoFilterProcessor::designRate() const noexcept
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

double AutoFilterProcessor::resToNative (const Dsp::Filter& design, float resNormalised)
{
    // The range comes from the design's own parameter 2, so one knob position is translated to
    // suit whichever type is in use.
    return design.getParamInfo (2).toNativeValue ((double) juce::jlimit (0.0f, 1.0f, resNormalised));
}

void AutoFilterProcessor::applyFreqAndRes (Dsp::Filter& design, double sampleRate) const
{
    design.setParam (0, sampleRate);

    const auto freq = getParam (freqIndex)->getPlainValue();

    if (freq > 0.0f)
        design.setParam (1, (double) freq);

    design.setParam (2, resToNative (design, getParam (resIndex)->getNormalisedValue()));
}

void AutoFilterProcessor::setFilterType (int type)
{
    auto audioDesign = createDesign (type);
    auto shownDesign = createDesign (type);
    filterType = type;

    if (audioDesign != nullptr && shownDesign != nullptr)
    {
        const auto rate = designRate();
        applyFreqAndRes (*audioDesign, rate);
        audioDesign->reset();

        // The design the audio thread let go of last time is free now; a design handed over
        // earlier but not taken yet is out of date.
        delete retiredFilter.exchange (nullptr);
        // Both threads empty this slot by exchange, so a design ends up with exactly one owner. If
        // the type changes twice between blocks, the first design is deleted here and only the
        // second is ever taken.
        delete pendingFilter.exchange (audioDesign.release());

        applyFreqAndRes (*shownDesign, rate);
        const juce::ScopedLock sl (filterLock);
        // After the swap shownDesign holds the old display design, which is deleted when the
        // function ends, once the lock has been released.
        std::swap (displayFilter, shownDesign);
    }

    sendChangeMessage();
}

void AutoFilterProcessor::takePendingDesign()
{
    // The previous design has not been freed yet: the new one waits a block.
    if (retiredFilter.load() != nullptr || pendingFilter.load() == nullptr)
        return;

    // The exchange, not the check above, settles who owns the design, since the slot may have been
    // given another one in between.
    if (auto* next = pendingFilter.exchange (nullptr))
    {
        retiredFilter.store (filter.release());
        filter.reset (next);
        // Values no parameter reaches, so the next updateParameters and the next sweep see a
        // change and write their settings into the new design.
        lastFreq = lastRes = -1.0f;
        lastCutoff = 0.0f;
        appliedCutoff.store (filter->getParam (1), std::memory_order_relaxed);
    }
}

void AutoFilterProcessor::setCutoff (double hz)
{
    filter->setParam (1, hz);
    appliedCutoff.store (filter->getParam (1), std::memory_order_relaxed);
}

Dsp::Filter* AutoFilterProcessor::getFilter() const
{
    // Brought up to date from the knobs at each call, so the display design follows "Freq" and
    // "Res" but not the LFO's sweep.
    if (displayFilter != nullptr)
        applyFreqAndRes (*displayFilter, designRate());

    return displayFilter.get();
}

void AutoFilterProcessor::prepare (double sampleRate, int blockSize)
{
    // Taken first, so that the reset and the sample rate go to the design that will run.
    takePendingDesign();
    filter->reset();

    if (sampleRate > 0.0)
        filter->setParam (0, sampleRate);

    lastFreq = lastRes = -1.0f;

    analyser.prepareToPlay (sampleRate, blockSize);
    lfo.prepareToPlay (sampleRate, blockSize);
}

void AutoFilterProcessor::updateParameters()
{
    // Must come before the comparison below: a newly taken design clears lastFreq and lastRes and
    // so gets the current settings in this same call.
    takePendingDesign();
    lfo.updateParameters();

    const auto freq = getParam (freqIndex)->getPlainValue();
    const auto res = getParam (resIndex)->getNormalisedValue();

    if (freq != lastFreq || res != lastRes)
    {
        // While the LFO runs, the sweep in process sets the cutoff from "Freq".
        if (freq != lastFreq && freq > 0.0f && lfo.enabledParam.getPlainValue() == 0.0f)
            setCutoff ((double) freq);

        if (res != lastRes)
            filter->setParam (2, resToNative (*filter, res));

        lastFreq = freq;
        lastRes = res;
    }
}

void AutoFilterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), 2);

    if (channels == 0 || n == 0)
        return;

    if (lfo.enabledParam.getPlainValue() != 0.0f)
    {
        const auto tempo = shared->getPlayHead().getBpm();

        if (tempo != lfo.lastTempo)
        {
            lfo.updateFrequency();
            lfo.lastTempo = tempo;
        }

        auto& generator = lfo.generator;
        // The phase moves on by the whole block before it is read, so one waveform value sets the
        // cutoff target for all n samples.
        generator.advance (n);
        const auto value = (double) generator.waveformAt (generator.warpPhase (generator.getPhase()));

        auto* freq = getParam (freqIndex);
        // The sum is in knob travel, not Hz, so the sweep follows the scale of "Freq". With a
        // waveform value of 1, an amount of 0.5, "Freq" at 0.4 and a modulation input of 0.2, u is
        // 0.15 + 0.4 + 0.1 = 0.65. Results outside 0 to 1 are held at the ends.
        const auto u = value * (double) getParam (lfoAmpIndex)->getNormalisedValue() * 0.3
                     + (double) freq->getNormalisedValue()
                     + (double) modulationInput * 0.5;
        const auto cutoff = freq->convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, u));

        // Differences up to 0.01 Hz are ignored, which spares recalculating the filter while the
        // LFO stands still.
        if (std::abs (lastCutoff - cutoff) > 0.01f)
        {
            // The design glides there from where it stands, ramping its cutoff across the block.
            lastCutoff = cutoff;
            setCutoff (cutoff);
        }
    }

    // Filtered in place: the two channels, or the one there is.
    float* channelPointers[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
    filter->process (n, channelPointers);

    if (analyser.isEnabled())
    {
        // Wraps the same channel memory without copying, so the analyser sees the filtered signal.
        juce::AudioBuffer<float> filtered (channelPointers, channels, n);
        analyser.processBlock (filtered, midi);
    }
}

void AutoFilterProcessor::saveExtraState (juce::ValueTree state)
{
    state.setProperty ("filterType", getFilterType(), nullptr);
    lfo.copyStateUnderLock (state);
}

void AutoFilterProcessor::loadExtraState (juce::ValueTree state)
{
    // A state without a stored type falls back to 1. The new design gets the parameters' current
    // values here and is given them afresh once the audio side has taken it.
    setFilterType ((int) state.getProperty ("filterType", 1));
    lfo.applyStateTree (state);
    // Sent again because the LFO's state was applied after the message from setFilterType.
    sendChangeMessage();
}
