// The synth processor: what it is made of, its parameters and groups, the "Effects" parameters
// that follow the effect slots, and its part of the state tree.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "core/SharedConstants.h"
#include "fxrack/EffectsHost.h"
#include "synth/StateReading.h"

namespace
{
const juce::String degreeSign = juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));

const juce::Identifier masterStateKey ("synthMaster");

const char* listKeys[] = { "VelocityMods", "AftertouchMods", "NoteOffMods", "MPE_X", "MPE_Y" };
/** The saved lists in their order, as sources. */
const int listSources[] = { FervorSynthAP::velocitySource, FervorSynthAP::afterTouchSource,
                            FervorSynthAP::releaseSource, FervorSynthAP::mpeXSource, FervorSynthAP::mpeYSource };
} // namespace

FervorSynthAP::FervorSynthAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    outputCompressor.loadDefaultPreset = false;
    analyser.loadDefaultPreset = false;
    filterLfo.loadDefaultPreset = false;
    typeId = 31;

    // Top level without the settings load: that starts with the factory's set-up, once every
    // parameter exists. The synth's own effects chain takes the place of the generic one.
    topLevel = true;

    instrument = std::make_unique<Fervor_MPEInstrument>();
    synthesiser = std::make_unique<Fervor_Synthesiser> (*this, *instrument);

    effectsHost = std::make_unique<EffectsHost>();
    effectsHost->setName ("FervorSynthFXHost");
    effectsHost->setDisplayName ("Synth Effects");

    while (effectsHost->getNumSlots() < 4)
        effectsHost->addSlot();

    makeParameters();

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

    effectsHost->addChangeListener (this);
    filterLfo.addChangeListener (this);

    defaultPresetName = "funkdafunk";
}

FervorSynthAP::~FervorSynthAP()
{
    shutDownThreads();

    effectsHost->removeChangeListener (this);
    filterLfo.removeChangeListener (this);

    for (auto* p : getParameters())
        p->removeListener (this);

    {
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
    auto make = [this] (const juce::String& name, float min, float max, const juce::String& units)
    {
        auto* p = addParam (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->setRange (min, max);
        if (units.isNotEmpty())
            p->setUnits (units);
        return p;
    };

    // 0..2
    auto* volume = make ("Volume", -100.0f, 6.0f, "dB");
    volume->getValueObject()->setFullAndCurrentRange (-100.0f, 6.0f);
    volume->setSkewForCentre (-20.0f);
    volume->setPlainValue (0.0f);
    volume->setDefaultValue (100.0f / 103.0f, true);

    auto* voiceGain = make ("Voice Gain", -80.0f, 6.0f, "dB");
    voiceGain->setSkew (3.0f);
    voiceGain->setPlainValue (0.0f);
    voiceGain->setDefaultValue (80.0f / 86.0f, true);

    auto* pan = make ("Pan", -100.0f, 100.0f, {});
    pan->setPlainValue (0.0f);
    pan->setDefaultValue (0.5f, true);

    // 3..9: the volume envelope
    auto envelopeTime = [&make] (const juce::String& name, float initial, float def)
    {
        auto* p = make (name, 1.0f, 6000.0f, "ms");
        p->setSkew (0.3f);
        p->setPlainValue (initial);
        p->setDefaultValue (def, true);
        return p;
    };

    envelopeTime ("Attack", 50.0f, 0.05f);
    envelopeTime ("Decay", 50.0f, 0.05f);

    auto* sustain = make ("Sustain", -120.0f, 0.0f, "dB");
    sustain->setSkewForCentre (-12.0f);
    sustain->setPlainValue (-6.0f);
    sustain->setDefaultValue (0.95f, true);

    envelopeTime ("Release", 300.0f, 0.05f);

    for (auto* name : { "Attack Slope", "Decay Slope", "Release Slope" })
        make (name, -100.0f, 100.0f, "%")->setPlainValue (0.0f);

    // 10..15: the filter
    auto* filterFreq = addParam (new MidiParam ("Filter Freq", melSpectrumRange));
    filterFreq->setRange (20.0f, 20000.0f);
    filterFreq->setUnits ("Hz");
    filterFreq->setSkewForCentre (600.0f);
    filterFreq->setPlainValue (8000.1f);
    filterFreq->setDefaultValue (0.5f, true);

    auto* filterRes = make ("Filter Res", 0.1f, 2.0f, {});
    filterRes->setPlainValue (1.0f);
    filterRes->setDefaultValue (0.5f, true);

    addParam (new MidiParam ("Filter LFO Freq", *filterLfo.getParam (WaveGenProcessor::freqParam)))->setDisplayName ("LFO Freq");

    auto* lfoAmp = addParam (new MidiParam ("Filter LFO Amp", *filterLfo.getParam (WaveGenProcessor::ampParam)));
    lfoAmp->setDisplayName ("LFO %");
    lfoAmp->getValueObject()->setFullAndCurrentRange (0.0f, 100.0f);
    lfoAmp->setRange (0.0f, 100.0f);
    lfoAmp->setUnits ("%");

    auto* lfoWarp = addParam (new MidiParam ("Filter LFO Warp", *filterLfo.getParam (WaveGenProcessor::warpParam)));
    lfoWarp->setDisplayName ("LFO Warp");
    lfoWarp->setDefaultValue (0.5f, true);

    auto* lfoPhase = addParam (new MidiParam ("Filter LFO Phase", *filterLfo.getParam (WaveGenProcessor::phaseParam)));
    lfoPhase->setDisplayName ("LFO Phase");
    lfoPhase->setDefaultValue (0.05f, true);

    // 16..23: the filter envelope
    envelopeTime ("Filter Env Attack", 50.0f, 0.2f)->setDisplayName ("Filter Attack");
    envelopeTime ("Filter Env Decay", 50.0f, 0.0f)->setDisplayName ("Filter Decay");

    auto* filterSustain = make ("Filter Env Sustain", 0.0f, 100.0f, "%");
    filterSustain->setDisplayName ("Filter Sustain");
    filterSustain->setPlainValue (0.0f);
    filterSustain->setDefaultValue (1.0f, true);

    envelopeTime ("Filter Env Release", 300.0f, 0.05f)->setDisplayName ("Filter Release");

    auto* envStr = make ("Filter Env Str", 0.0f, 1.0f, {});
    envStr->setDisplayName ("Filter Amount");
    envStr->setPlainValue (0.5f);
    envStr->setDefaultValue (0.5f, true);

    for (auto* name : { "Filter Attack Slope", "Filter Decay Slope", "Filter Release Slope" })
        make (name, -100.0f, 100.0f, "%")->setPlainValue (0.0f);

    // 24..39: four macros of each of the first four effect slots
    for (int j = 0; j < 4; ++j)
    {
        auto slot = effectsHost->getSlot (j);

        for (int k = 0; k < 4; ++k)
            addParam (new MidiParam ("synthFX" + juce::String (j) + " " + juce::String (k), *slot->getOrCreateParam (k)));
    }

    // 40, 41: detune
    auto* detune = make ("Detune Env", -100.0f, 100.0f, "cents");
    detune->setDisplayName ("Detune Amount");
    detune->setPlainValue (0.0f);
    detune->setDefaultValue (0.5f, true);
    make ("Detune Decay", 5.0f, 500.0f, "ms");

    // 42..62: the oscillators
    auto oscParams = [&] (const char* what, const char* shown, float min, float max, const juce::String& units,
                          float def, float initial)
    {
        for (int o = 1; o <= 3; ++o)
        {
            auto* p = make ("V" + juce::String (o) + " " + what, min, max, units);
            p->setDisplayName ("OSC" + juce::String (o) + " " + shown);

            if (juce::String (what) == "Volume")
                p->setSkew (5.0f);

            p->setPlainValue (initial);
            p->setDefaultValue (def, true);
        }
    };

    oscParams ("Volume", "Volume", -100.0f, 0.0f, "dB", 1.0f, 0.0f);
    oscParams ("Pan", "Pan", -100.0f, 100.0f, "%", 0.5f, 0.0f);
    oscParams ("Pitch", "Pitch", -36.0f, 36.0f, {}, 0.5f, 0.0f);

    for (int o = 1; o <= 3; ++o)
    {
        auto* tone = make ("V" + juce::String (o) + " Tone", 0.0f, 24.0f, {});
        tone->setDisplayName ("OSC" + juce::String (o) + " Tone");
        tone->setPlainValue (0.0f);
        tone->setDefaultValue (0.0f, true);
        tone->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (0.0f, 24.0f));
        tone->setPitchQuantisation (4095);
    }

    oscParams ("Skew", "Skew", -100.0f, 100.0f, "%", 0.5f, 0.0f);
    oscParams ("Phase", "Phase", -180.0f, 180.0f, degreeSign, 0.5f, 0.0f);

    for (int o = 1; o <= 3; ++o)
    {
        auto* overtones = make ("V" + juce::String (o) + " Overtones", 4.0f, 128.0f, {});
        overtones->setDisplayName ("OSC" + juce::String (o) + " Overtones");

        if (o == 1)
            overtones->setSkewForCentre (32.0f);
        else
            overtones->setSkew (0.5f);

        overtones->setDefaultValue (0.5f, true);
    }

    // 63..66
    auto* bend = make ("Pitch Bend", -1.0f, 1.0f, {});
    bend->setPlainValue (0.0f);
    bend->setDefaultValue (0.5f, true);

    // "Mod Wheel" shares the value and the saved-state identifier of "Filter Freq"; its host ID is
    // its own name, so the host never sees two parameters with one ID.
    auto* modWheel = addParam (new MidiParam ("Mod Wheel", *filterFreq));
    modWheel->setIdentifier (filterFreq->getIdentifier().toString());
    modWheel->setDisplayName ("Mod Wheel");
    modWheel->setDefaultValue (0.5f, true);
    modWheel->setIsMeta (true);

    auto* bendAmount = make ("Pitch Bend Amount", 0.0f, 24.0f, {});
    bendAmount->setDisplayName ("Bend Amount");
    bendAmount->setSkewForCentre (5.0f);
    bendAmount->setPlainValue (2.0f);
    bendAmount->setDefaultValue (1.0f / 12.0f, true);
    // Whole numbers only, set after the initial value: through the skewed range 2 comes back as
    // 1.9999, which the whole-number rule would cut to 1.
    bendAmount->getValueObject()->setIntegerOnly (true);

    auto* slide = make ("Portamento Speed", 1.0f, 500.0f, {});
    slide->setDisplayName ("Slide");
    slide->setSkew (0.3f);
    slide->setPlainValue (500.0f);
    slide->setDefaultValue (0.5f, true);

    jassert (getNumParams() == numSynthParams);
}

void FervorSynthAP::setUpOutputCompressor()
{
    auto param = [this] (int index) { return outputCompressor.getParam (index); };

    param (CompressorProcessor::thresholdParam)->setPlainValue (-15.0f);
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

bool FervorSynthAP::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.size() >= 1 && layouts.outputBuses.size() >= 1
        && layouts.getMainInputChannelSet().size() == 2
        && layouts.getMainOutputChannelSet().size() == 2;
}

//==============================================================================
void FervorSynthAP::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == effectsHost.get())
        relinkEffectParameters();

    InternalPlugin::changeListenerCallback (source);
}

void FervorSynthAP::relinkEffectParameters()
{
    for (int j = 0; j < 4; ++j)
    {
        auto slot = effectsHost->getSlot (j);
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

            param->linkTo (macro, true);

            juce::String linkName = macro->getName (10);
            if (effect != nullptr)
                if (auto* effectParam = effect->getParameters()[k])
                    linkName = effectParam->getName (10);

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

    effectsHost->saveState (state);
    state.setProperty ("poly", poly.load(), nullptr);
    filterLfo.copyStateUnderLock (state);

    auto voiceTree = state.getOrCreateChildWithName ("voiceTree", nullptr);

    if (auto* voice = getVoice (0))
        voice->saveState (voiceTree);

    voiceTemplate = voiceTree;

    for (int l = 0; l < 5; ++l)
    {
        auto listTree = state.getOrCreateChildWithName (listKeys[l], nullptr);
        listTree.removeAllChildren (nullptr);

        auto& list = getModulationList (listSources[l]);

        for (int i = 0, n = list.size(); i < n; ++i)
        {
            auto* p = list.get (i);
            if (p == nullptr)
                continue;

            const auto id = p->getIdentifier().toString();
            juce::ValueTree entry ("paramMod" + juce::String (i));
            entry.setProperty ("name", id.isNotEmpty() ? id : juce::String ("invalid"), nullptr);
            entry.setProperty ("amount", (double) p->getModulationDepth(), nullptr);
            listTree.addChild (entry, i, nullptr);
        }
    }
}

void FervorSynthAP::loadExtraState (juce::ValueTree state)
{
    filterLfo.applyStateTree (state);
    effectsHost->loadState (state);

    poly = state_reading::readBool (state, "poly", true);

    voiceTemplate = state.getOrCreateChildWithName ("voiceTree", nullptr);
    rebuildVoices();

    configureParameterRanges();

    const auto master = state.getChildWithName (masterStateKey);
    if (master.isValid())
    {
        getParam (volumeParam)->loadState (master);
        getParam (panParam)->loadState (master);
    }

    keyboardState.allNotesOff (0);

    setMpeEnabled (mpeEnabled.load());

    for (int l = 0; l < 5; ++l)
    {
        const auto source = listSources[l];
        getModulationList (source).clear();
        loadModulationList (state.getOrCreateChildWithName (listKeys[l], nullptr), source);

        if (source == velocitySource && getModulationList (velocitySource).size() == 0)
        {
            addModulation (velocitySource, voiceGainParam);
            setModulationAmount (velocitySource, 0, 0.5f);
        }
    }

    sendChangeMessage();
}

void FervorSynthAP::configureParameterRanges()
{
    auto* volume = getParam (volumeParam);
    volume->setRange (-100.0f, 6.0f);
    volume->setUnits ("dB");
    volume->setSkew (5.0f);

    auto* pan = getParam (panParam);
    pan->getValueObject()->setFullAndCurrentRange (-100.0f, 100.0f);
    pan->setRange (-100.0f, 100.0f);
    pan->setUnits ("%");
    pan->setExtraText ({});

    for (int i = oscVolumeParam; i < oscVolumeParam + 3; ++i)
    {
        auto* p = getParam (i);
        p->setRange (-100.0f, 0.0f);
        p->setUnits ("dB");
        p->setSkew (5.0f);
    }

    for (int i = oscPitchParam; i < oscPitchParam + 3; ++i)
    {
        auto* p = getParam (i);
        p->setBeatQuantisation (0);
        const auto& range = p->getCurrentRange();
        p->setPlainValue (juce::jlimit (range.start, range.end, p->getPlainValue()));
        p->setRange (-36.0f, 36.0f);
    }

    for (int i = oscPhaseParam; i < oscPhaseParam + 3; ++i)
        getParam (i)->setUnits (degreeSign);

    auto* lfoAmp = getParam (lfoAmpParam);
    lfoAmp->getValueObject()->setFullAndCurrentRange (0.0f, 100.0f);
    lfoAmp->setRange (0.0f, 100.0f);

    getParam (attackParam)->setRange (1.0f, 6000.0f);
    getParam (attackParam + 1)->setRange (1.0f, 6000.0f);
    getParam (releaseParam)->setRange (5.0f, 6000.0f);

    auto* sustain = getParam (5);
    sustain->setRange (-120.0f, 0.0f);
    sustain->setSkewForCentre (-36.0f);
    sustain->setUnits ("dB");

    getParam (filterFreqParam)->setSkew (0.2f);

    for (int i = oscToneParam; i < oscToneParam + 3; ++i)
        getParam (i)->setPitchQuantisation (4095);

    auto* bendAmount = getParam (pitchBendAmountParam);
    bendAmount->getValueObject()->setFullAndCurrentRange (0.0f, 24.0f);
    bendAmount->setRange (0.0f, 24.0f);
}

void FervorSynthAP::loadModulationList (juce::ValueTree list, int source)
{
    for (const auto child : list)
    {
        const auto name = child.getProperty ("name", "none").toString();
        const auto amount = (float) state_reading::readNumber (child, "amount", 0.0);

        for (int i = 0; i < getNumParams(); ++i)
        {
            auto* p = getParam (i);
            if (p == nullptr)
                continue;

            const auto id = p->getIdentifier().toString();

            if ((id.isNotEmpty() ? id : juce::String ("invalid")) == name)
            {
                addModulation (source, i);
                setModulationAmount (source, getModulationList (source).size() - 1, amount);
                break;
            }
        }
    }
}

//==============================================================================
juce::Component* FervorSynthAP::createEffectEditor()
{
    // The synth's own editor panel belongs to the editor subsystem; until it is there the frame
    // shows an empty panel of the synth's design size.
    auto* component = new juce::Component ("Fervor Synth");
    component->setSize (500, 200);
    return component;
}
