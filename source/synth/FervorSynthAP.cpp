// The synth processor: what it is made of, its parameters and groups, the "Effects" parameters
// that follow the effect slots, and its part of the state tree.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "synth/dsp/StateReading.h"
#include "synth/SynthParameterTable.h"

namespace
{
// Written by saveExtraState and read by loadExtraParameterValues, so a changed key would leave the
// master volume and pan of states saved earlier unread.
const juce::Identifier masterStateKey ("synthMaster");

// Paired by index with listSources below, in an order that differs from ModulationSource: entry 2
// is "NoteOffMods" and goes with releaseSource, which is 4. Reorder both arrays together. The
// texts are keys in saved states, so a renamed one no longer finds its list.
const char* listKeys[] = { "VelocityMods", "AftertouchMods", "NoteOffMods", "MPE_X", "MPE_Y" };
/** The saved lists in their order, as sources. */
const int listSources[] = { FervorSynthAP::velocitySource, FervorSynthAP::afterTouchSource,
                            FervorSynthAP::releaseSource, FervorSynthAP::mpeXSource, FervorSynthAP::mpeYSource };
} // namespace

FervorSynthAP::FervorSynthAP()
    // No audio input: the synth renders over whatever comes in, and a VST3 host would hand an
    // unused input bus to the plug-in wrapper, which copies the bus's channel map on the heap for
    // every block it processes.
    : InternalPlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    outputCompressor.loadDefaultPreset = false;
    analyser.loadDefaultPreset = false;
    filterLfo.loadDefaultPreset = false;
    typeId = 31;

    // Top level without the settings load: that starts with the factory's set-up, once every
    // parameter exists. The synth's own effects chain takes the place of the generic one.
    topLevel = true;

    instrument = std::make_unique<Fervor_MPEInstrument>();
    // The synthesiser is given a reference to the instrument, so the instrument is created first.
    // The members are declared in the same order, so the synthesiser is also destroyed first.
    synthesiser = std::make_unique<Fervor_Synthesiser> (*this, *instrument);

    effectsHost = std::make_unique<EffectsHost>();
    getEffectsHost()->setName ("FervorSynthFXHost");
    getEffectsHost()->setDisplayName ("Synth Effects");

    // The sixteen effect parameters are built on macros 0 to 3 of slots 0 to 3, and makeParameters
    // uses those slots without a null check, so they have to exist before it runs.
    while (getEffectsHost()->getNumSlots() < 4)
        getEffectsHost()->addSlot();

    makeParameters();
    createAutomators();
    watchValueChanges();
    forgetPushedValues();

    // First and last parameter index, both included. The groups run without a gap from 3 to 66;
    // parameters 0 to 2 (volume, voice gain and pan) stay outside them.
    addGroup (3, 9, "Envelope");
    addGroup (10, 15, "Filter");
    addGroup (16, 23, "Filter Envelope");
    addGroup (24, 39, "Effects");
    addGroup (40, 41, "Detune");
    addGroup (42, 62, "Oscillators");
    addGroup (63, 66, "Synth - Advanced");

    registerParameters();

    scopeFifo.setSize (512);
    setUpOutputCompressor();

    constructed = true;
    setPoly (true);
    setMpeEnabled (false);

    // The velocity route every loaded state ends with, so a fresh instance saves what it loads.
    addModulation (velocitySource, voiceGainParam);
    // Entry 0 is the route just added, since the list was empty until now. loadExtraState repeats
    // this pair of calls when a load leaves the velocity list empty.
    setModulationAmount (velocitySource, 0, 0.5f);

    getEffectsHost()->addChangeListener (this);
    filterLfo.addChangeListener (this);

    defaultPresetName = "funkdafunk";
}

FervorSynthAP::~FervorSynthAP()
{
    shutDownThreads();

    getEffectsHost()->removeChangeListener (this);
    filterLfo.removeChangeListener (this);

    // The parameters belong to the base class and outlive this class's members, so they must not
    // go on calling a listener that is being destroyed.
    for (auto* p : getParameters())
        p->removeListener (this);

    {
        // This pointer does not own its voice. It is reset under the voices lock before
        // clearVoices, so that it is never left pointing at a deleted voice.
        const juce::ScopedLock sl (synthesiser->getVoicesLock());
        lastStartedVoice = nullptr;
    }

    synthesiser->clearVoices();

    for (auto& list : lists)
        list.clear();
}

//==============================================================================
void FervorSynthAP::makeParameters()
{
    using namespace SynthParameterTable;

    // Row i becomes parameter i. The ParamIndex enum, the group ranges and
    // configureParameterRanges rely on this, so moving a table row means changing them as well.
    for (int i = 0; i < numRows; ++i)
    {
        const auto& r = row (i);
        MidiParam* p = nullptr;

        switch (r.kind)
        {
            case Kind::plain:
                // Zero to one is only a starting range: a plain row gets its own minimum and
                // maximum from applyParameterRow at the end of this pass.
                p = addParam (new MidiParam (r.name, (r.flags & melRange) != 0 ? melSpectrumRange
                                                                               : juce::NormalisableRange<float> (0.0f, 1.0f)));
                break;

            case Kind::lfoAlias:
                p = addParam (new MidiParam (r.name, *filterLfo.getParam ((int) r.aliasOf)));
                break;

            case Kind::effectMacro:
            {
                // Four macros per slot. For i = 30 the offset is 6, giving slot 1 and macro 2,
                // named "synthFX1 2". relinkEffectParameters does the reverse: 24 + 4 * 1 + 2 =
                // 30.
                const auto slot = (i - effectsFirstParam) / 4, macro = (i - effectsFirstParam) % 4;
                p = addParam (new MidiParam ("synthFX" + juce::String (slot) + " " + juce::String (macro),
                                             *getEffectsHost()->getSlot (slot)->getOrCreateParam (macro)));
                break;
            }

            case Kind::modWheel:
            {
                // Shares the value and the saved-state identifier of "Filter Freq"; its host ID is
                // its own name, so the host never sees two parameters with one ID.
                auto* filterFreq = getParam (filterFreqParam);
                // Dereferences a parameter made earlier in this loop, so the filter frequency row
                // (10) must stay ahead of the mod wheel row (64).
                p = addParam (new MidiParam (r.name, *filterFreq));
                p->setIdentifier (filterFreq->getIdentifier().toString());
                break;
            }
        }

        if (r.shown != nullptr)
            p->setDisplayName (juce::String (juce::CharPointer_UTF8 (r.shown)));

        applyParameterRow (*p, r, true);
    }

    jassert (getNumParams() == numSynthParams);
}

// Runs once per row from makeParameters, then again on each load with construction false. Initial
// and default values are set only the first time, so a load keeps the values it has restored; skew
// and pitch quantisation are applied both times.
void FervorSynthAP::applyParameterRow (MidiParam& p, const SynthParameterTable::Row& r, bool construction)
{
    using namespace SynthParameterTable;

    // The other kinds are built on an existing parameter and keep its range, unless the row asks
    // for one of its own.
    const bool ownRange = r.kind == Kind::plain || (r.flags & setsValueRange) != 0;

    if (construction || (r.flags & rangeOnLoad) != 0)
    {
        if ((r.flags & setsValueRange) != 0)
            p.getValueObject()->setFullAndCurrentRange (r.min, r.max);

        // Nested in the range test above, so on a load a row needs rangeOnLoad as well for this to
        // happen. With beat quantisation off, the value is written back clamped to the current
        // range: 1.3 in a range of 0 to 1 becomes 1.
        if ((r.flags & clearsQuantising) != 0 && ! construction)
        {
            p.setBeatQuantisation (0);
            const auto& current = p.getCurrentRange();
            p.setPlainValue (juce::jlimit (current.start, current.end, p.getPlainValue()));
        }

        if (ownRange)
            p.setRange (r.min, r.max);
    }

    if (r.units != nullptr && (construction || (r.flags & unitsOnLoad) != 0))
        p.setUnits (juce::String (juce::CharPointer_UTF8 (r.units)));

    // Comes after the range because a centre only has meaning between two ends: with 0 to 100 and
    // a centre of 25, half of the control's travel lands on 25.
    if (r.skewKind == Skew::factor)
        p.setSkew (r.skew);
    else if (r.skewKind == Skew::centre)
        p.setSkewForCentre (r.skew);

    if ((r.flags & clearsExtraText) != 0 && ! construction)
        p.setExtraText ({});

    if (construction)
    {
        // NaN in the table means "not given". The test is needed because NaN would otherwise be
        // stored as the value; a row without an initial value keeps what its parameter already
        // holds.
        if (! std::isnan (r.initial))
            p.setPlainValue (r.initial);

        if (! std::isnan (r.defaultValue))
            p.setDefaultValue (r.defaultValue, true);

        // Whole numbers only from here on: through a skewed range 2 comes back as 1.9999.
        if ((r.flags & wholeNumbers) != 0)
            p.getValueObject()->setIntegerOnly (true);

        if ((r.flags & isMeta) != 0)
            p.setIsMeta (true);

        if ((r.flags & pitchTone) != 0)
            p.setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (r.min, r.max));
    }

    if ((r.flags & pitchTone) != 0)
        p.setPitchQuantisation (4095);
}

void FervorSynthAP::setUpOutputCompressor()
{
    auto param = [this] (int index) { return outputCompressor.getParam (index); };

    param (CompressorProcessor::thresholdParam)->setPlainValue (-15.0f);
    // Normalised 1 and 0 are the ends of a parameter's range, so ratio, knee and release go to
    // their maximum and attack to its minimum without their units being known here. The plain
    // values are in the parameter's own units.
    param (CompressorProcessor::ratioParam)->setNormalisedValue (1.0f, true, 0.0);
    param (CompressorProcessor::kneeParam)->setNormalisedValue (1.0f, true, 0.0);
    param (CompressorProcessor::releaseParam)->setNormalisedValue (1.0f, true, 0.0);
    param (CompressorProcessor::attackParam)->setNormalisedValue (0.0f, true, 0.0);
    param (CompressorProcessor::lookaheadParam)->setPlainValue (0.0f);
    param (CompressorProcessor::windowParam)->setPlainValue (256.0f);
    param (CompressorProcessor::softClipParam)->setPlainValue (0.0f);
    param (CompressorProcessor::feedbackModeParam)->setPlainValue (1.0f);
    param (CompressorProcessor::autoReleaseParam)->setPlainValue (0.0f);
    param (CompressorProcessor::postGainParam)->setPlainValue (0.0f);
    setProcessorEnabled (outputCompressor, true);
}

// Matches the buses declared in the constructor. An input bus is refused even when disabled,
// because the buses are counted, and so is an output that is mono or switched off.
bool FervorSynthAP::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty() && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void FervorSynthAP::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only the effects host needs relinking. The filter LFO is also listened to, but its changes
    // go straight to the base class, which receives both.
    if (source == effectsHost.get())
        relinkEffectParameters();

    InternalPlugin::changeListenerCallback (source);
}

void FervorSynthAP::relinkEffectParameters()
{
    for (int j = 0; j < 4; ++j)
    {
        auto slot = getEffectsHost()->getSlot (j);
        if (slot == nullptr)
            continue;

        auto* effect = slot->getProcessor();
        const auto effectName = effect != nullptr ? effect->getName() : juce::String ("Effect");
        const auto prefix = "(" + effectName + ") ";

        for (int k = 0; k < 4; ++k)
        {
            auto* param = getParam (effectsFirstParam + 4 * j + k);
            auto* macro = slot->getOrCreateParam (k);

            if (param == nullptr || macro == nullptr)
                continue;

            // Linked anew on each change from the host, so the parameter follows the macro the
            // slot has now.
            param->linkTo (macro, true);

            // The name of what the macro moves: the slot's link parameter k.
            juce::String linkName = macro->getName (10);
            // Without a link parameter the macro's own name stays. Both are limited to 10
            // characters, not counting the effect's name in front.
            if (auto* link = slot->getEffect().getParam (k))
                linkName = link->getName (10);

            param->setDisplayName (prefix + linkName);
        }
    }
}

//==============================================================================
void FervorSynthAP::saveExtraState (juce::ValueTree state)
{
    // The output stage's own "Volume" and "Pan" are saved under the same keys as the synth's and
    // after them, so the synth keeps its master volume and pan in a child of its own as well.
    auto master = state.getOrCreateChildWithName (masterStateKey, nullptr);
    getParam (volumeParam)->saveState (master);
    getParam (panParam)->saveState (master);

    getEffectsHost()->saveState (state);
    state.setProperty ("poly", poly.load(), nullptr);
    filterLfo.copyStateUnderLock (state);

    auto voiceTree = state.getOrCreateChildWithName ("voiceTree", nullptr);

    // One voice stands for the whole pool, since the voices mirror the same synth parameters.
    if (auto* voice = getVoice (0))
        voice->saveState (voiceTree);

    // A ValueTree is a reference to shared data, so the template is the very node inside the saved
    // state and not a copy of it.
    voiceTemplate = voiceTree;

    for (int l = 0; l < 5; ++l)
    {
        auto listTree = state.getOrCreateChildWithName (listKeys[l], nullptr);
        // The state may already hold this list from an earlier save; without this the entries
        // would pile up.
        listTree.removeAllChildren (nullptr);

        auto& list = getModulationList (listSources[l]);

        // A null entry leaves a gap in the names only: if entry 1 is null, paramMod0 and paramMod2
        // are saved, and JUCE appends a child whose index lies past the end.
        for (int i = 0, n = list.size(); i < n; ++i)
        {
            auto* p = list.get (i);
            if (p == nullptr)
                continue;

            const auto id = p->getIdentifier().toString();
            juce::ValueTree entry ("paramMod" + juce::String (i));
            // loadModulationList puts the same word in place of an empty identifier before
            // comparing, so the two must stay alike.
            entry.setProperty ("name", id.isNotEmpty() ? id : juce::String ("invalid"), nullptr);
            entry.setProperty ("amount", (double) p->getModulationDepth(), nullptr);
            listTree.addChild (entry, i, nullptr);
        }
    }
}

void FervorSynthAP::loadExtraState (juce::ValueTree state)
{
    filterLfo.applyStateTree (state);
    getEffectsHost()->loadState (state);

    // A state without this property loads as poly.
    poly = state_reading::readBool (state, "poly", true);

    voiceTemplate = state.getOrCreateChildWithName ("voiceTree", nullptr);
    rebuildVoices();

    // Comes after the LFO and effects have loaded, so the table's settings have the last word over
    // what those loads left on shared parameters.
    configureParameterRanges();

    keyboardState.allNotesOff (0);

    setMpeEnabled (mpeEnabled.load());

    for (int l = 0; l < 5; ++l)
    {
        const auto source = listSources[l];
        // A load replaces the routes instead of adding to those already there.
        getModulationList (source).clear();
        loadModulationList (state.getOrCreateChildWithName (listKeys[l], nullptr), source);

        // Also true when the state had entries but none of their names matched a parameter.
        if (source == velocitySource && getModulationList (velocitySource).size() == 0)
        {
            addModulation (velocitySource, voiceGainParam);
            setModulationAmount (velocitySource, 0, 0.5f);
        }
    }

    sendChangeMessage();
}

void FervorSynthAP::loadExtraParameterValues (const juce::ValueTree& state)
{
    const auto master = state.getChildWithName (masterStateKey);

    // A state without this child leaves volume and pan as they are.
    if (master.isValid())
    {
        getParam (volumeParam)->loadState (master);
        getParam (panParam)->loadState (master);
    }
}

void FervorSynthAP::configureParameterRanges()
{
    for (int i = 0; i < SynthParameterTable::numRows; ++i)
        if (auto* p = getParam (i))
            applyParameterRow (*p, SynthParameterTable::row (i), false);
}

void FervorSynthAP::loadModulationList (juce::ValueTree list, int source)
{
    for (const auto child : list)
    {
        const auto name = child.getProperty ("name", "none").toString();
        // A missing amount counts as 0: the route is still added, with no depth.
        const auto amount = (float) state_reading::readNumber (child, "amount", 0.0);

        for (int i = 0; i < getNumParams(); ++i)
        {
            auto* p = getParam (i);
            if (p == nullptr)
                continue;

            const auto id = p->getIdentifier().toString();

            // The first match wins. "Filter Freq" (10) and the mod wheel (64) share one
            // identifier, so a route saved for the wheel comes back on 10, which holds the same
            // value. Without the break both would be added. A name that matches nothing is
            // dropped.
            if ((id.isNotEmpty() ? id : juce::String ("invalid")) == name)
            {
                addModulation (source, i);
                // The route just added is the last in its list, hence size minus one.
                setModulationAmount (source, getModulationList (source).size() - 1, amount);
                break;
            }
        }
    }
}

