/*
 * Runs a block through one filter design that can be swapped while audio plays. setFilter notes
 * which slots the new design has, offers it to the audio thread through the handover, and later
 * collects what came back. installPending takes the offer at the start of a block or in prepare,
 * and applyParametersTo then moves the controls into the slots before process filters in place.
 * The atomic prepared rate links the two sides: until prepare has stored one, a design carries a
 * provisional rate and the shape parameters are not touched by setFilter.
 */
#include "effects/DynFilterProcessor.h"

#include "effects/dsp/FilterCatalogue.h"

#include <cmath>
#include <initializer_list>

namespace
{
// The kit's parameter ids the three shape parameters look for.
constexpr int frequencyId = 1, qId = 2, octavesId = 3, bandwidthHzId = 4, gainId = 5, slopeId = 6,
              rippleId = 8, stopId = 9;

// The order of the ids is their priority: a design with both a gain and a ripple slot yields the
// gain slot. The result is -1 when it has none of them, which setSlotFromParam takes as nothing to
// do.
int firstSlot (const Dsp::Filter& f, std::initializer_list<int> ids)
{
    for (auto id : ids)
        if (const auto slot = f.findParamId (id); slot >= 0)
            return slot;

    return -1;
}

/** Sets a slot from a parameter. A slot in hertz (frequency, bandwidth in Hz) takes the value the
    parameter shows, limited to the slot's range, so that the filter works where the control says;
    the other slots take the parameter's position through the slot's own control conversion, which
    is linear in the units the parameter shows (dB, or the exponent of a Q or slope). */
void setSlotFromParam (Dsp::Filter& f, int slot, const MidiParam* param)
{
    if (slot < 0 || param == nullptr)
        return;

    const auto info = f.getParamInfo (slot);
    const auto inHertz = info.getId() == Dsp::idFrequency || info.getId() == Dsp::idBandwidthHz;
    const auto native = inHertz ? info.clamp ((double) param->getPlainValue())
                                : info.toNativeValue ((double) param->getNormalisedValue());

    // This runs for every block, so a slot is written only when its value has changed. The finite
    // test keeps a broken parameter value out of the design, which then goes on with its last good
    // one.
    if (std::isfinite (native) && native != f.getParam (slot))
        f.setParam (slot, native);
}

// The skew of 1 makes the control linear over its range, as the position conversion in
// setSlotFromParam expects.
void rangeParam (MidiParam& p, const juce::String& name, float lo, float hi, const juce::String& units)
{
    p.setDisplayName (name);
    p.setRange (lo, hi);
    p.setSkew (1.0f);
    p.setUnits (units);
}
} // namespace

DynFilterProcessor::DynFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser.loadDefaultPreset = false;
    typeId = 14;
    enabledParam.getValueObject()->setValue (1.0f);

    // No rate has been prepared yet, so this call only records the slots and offers the design.
    // The parameters that configureShapeParam would rename do not exist until further down.
    setFilter (Dsp::Catalogue::createAudioDesign (Dsp::Catalogue::rbjBiquad, Dsp::Catalogue::bandPass1));

    // The parameters must be added in the order of ParamIndex, since the rest of the class fetches
    // them by those numbers.
    auto* mix = addParam (new MidiParam (mixParam));
    mix->setDefaultValue (1.0f, true);

    auto* freq = addParam (new MidiParam ("Freq", juce::NormalisableRange<float> (0.0f, 1.0f)));
    freq->setRange (10.0f, 22000.0f);
    freq->setSkew (0.2f);
    freq->setUnits ("Hz");
    freq->setDisplayName ("Fc");

    auto* gain = addParam (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    gain->setRange (-24.0f, 24.0f);

    auto* res = addParam (new MidiParam ("Res", juce::NormalisableRange<float> (0.0f, 1.0f)));
    res->setRange (-4.0f, 4.0f);
    res->setDisplayName ("BW");

    loadDefaultPreset = false;
    registerParameters();

    // Makes up for the step setFilter left out above, now that parameters 2 and 3 exist.
    configureShapeParam();
    freq->setPlainValue (200.0f);
}

DynFilterProcessor::~DynFilterProcessor()
{
    shutDownThreads();
}

void DynFilterProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    analyser.setPlayHead (newPlayHead);
}

//==============================================================================
void DynFilterProcessor::setFilter (std::unique_ptr<Dsp::Filter> newFilter)
{
    if (newFilter == nullptr)
        return;

    // Frees designs the audio thread has given back, so that their deletion happens here on the
    // message thread.
    handover.collect();

    // The slots are read before the offer, because afterwards the design may already belong to the
    // audio thread. Starting from an empty record keeps flags of the previous design from
    // lingering.
    shape = {};
    shape.gain = newFilter->findParamId (gainId) >= 0;
    shape.stop = newFilter->findParamId (stopId) >= 0;
    shape.ripple = newFilter->findParamId (rippleId) >= 0;
    shape.bandwidthHz = newFilter->findParamId (bandwidthHzId) >= 0;
    shape.q = newFilter->findParamId (qId) >= 0;
    shape.slope = newFilter->findParamId (slopeId) >= 0;

    if (const auto slot = newFilter->findParamId (octavesId); slot >= 0)
    {
        shape.bandwidthOctaves = true;
        shape.octaveInfo = newFilter->getParamInfo (slot);
    }

    // Slot 0 holds the sample rate. 44100 only fills it until installPending writes the prepared
    // rate.
    const auto rate = preparedRate.load();
    newFilter->setParam (0, rate > 0.0 ? rate : 44100.0);

    // An earlier design the audio thread has not yet picked up is simply replaced.
    handover.offer (std::move (newFilter));

    if (rate > 0.0)
    {
        configureShapeParam();
        sendChangeMessage();
    }
}

void DynFilterProcessor::configureShapeParam()
{
    if (auto* p = getParam (gainIndex))
    {
        // The order of these tests matches the gain-like list in applyParametersTo, so the name
        // shown belongs to the slot that is driven. A design with none of the three leaves the
        // parameter's name and range as they were.
        if (shape.gain)         rangeParam (*p, "Gain", -24.0f, 24.0f, "dB");
        else if (shape.stop)    rangeParam (*p, "Stop", 3.0f, 60.0f, "dB");
        else if (shape.ripple)  rangeParam (*p, "Ripple", 0.001f, 12.0f, "dB");
    }

    if (auto* p = getParam (resIndex))
    {
        if (shape.bandwidthHz)  rangeParam (*p, "BW", 10.0f, 22040.0f, "Hz");
        else if (shape.q)       rangeParam (*p, "Q", -4.0f, 4.0f, {});
        else if (shape.slope)   rangeParam (*p, "Slope", -2.0f, 2.0f, {});
        else if (shape.bandwidthOctaves)
            rangeParam (*p, "BW", (float) shape.octaveInfo.toNativeValue (0.0), (float) shape.octaveInfo.toNativeValue (1.0), "oct");
        else
            p->setDisplayName ("none");
    }
}

void DynFilterProcessor::installPending() noexcept
{
    if (auto* next = handover.take())
    {
        // The rate is set again because a prepare may have come between the offer and this call.
        next->setParam (0, preparedRate.load());
        next->reset();
        // release empties the pointer first, so the reset on the next line has nothing to delete
        // on the audio thread.
        handover.giveBack (filter.release());
        filter.reset (next);
    }
}

//==============================================================================
void DynFilterProcessor::prepare (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // Must come before installPending, which reads this rate.
    preparedRate.store (sampleRate);

    installPending();

    // A design installed before this prepare still has the old rate and the memory of earlier
    // audio, so both are renewed here.
    if (filter != nullptr)
    {
        filter->setParam (0, sampleRate);
        filter->reset();
    }

    // Reserves 2048 bytes ahead of time, so that events up to that size need no allocation during
    // a block.
    analyserMidi.ensureSize (2048);
    analyser.prepareToPlay (sampleRate, blockSize);
}

void DynFilterProcessor::reset()
{
    if (filter != nullptr)
        filter->reset();
}

void DynFilterProcessor::updateParameters()
{
    // Installing first lets the new design get the current control values before it filters its
    // first block.
    installPending();

    if (filter != nullptr)
        applyParametersTo (*filter);
}

void DynFilterProcessor::applyParametersTo (Dsp::Filter& f) const noexcept
{
    setSlotFromParam (f, f.findParamId (frequencyId), getParam (freqIndex));
    setSlotFromParam (f, firstSlot (f, { gainId, stopId, rippleId }), getParam (gainIndex));
    setSlotFromParam (f, firstSlot (f, { octavesId, bandwidthHzId, qId, slopeId }), getParam (resIndex));
}

void DynFilterProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (filter == nullptr || n == 0 || channels == 0 || enabledParam.getPlainValue() == 0.0f)
        return;

    float* ptrs[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
    filter->process (n, ptrs);

    if (analyserEnabled)
    {
        // The view wraps the buffer's own samples without copying, so the analyser works on the
        // filtered signal. Clearing its MIDI afterwards keeps events from piling up from block to
        // block.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);
        analyser.processBlock (view, analyserMidi);
        analyserMidi.clear();
    }

    // The sum is a test, not a loudness: a single NaN sample in either channel makes it NaN. The
    // filter must then be reset as well, or its memory would carry the NaN into the next blocks.
    auto level = buffer.getRMSLevel (0, 0, n);

    if (channels > 1)
        level += buffer.getRMSLevel (1, 0, n);

    if (std::isnan (level))
    {
        buffer.clear();
        filter->reset();
    }
}
