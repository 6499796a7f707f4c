// The synth's voices: the poly and mono pools, MPE and legacy channel modes, note starts with
// stealing or glide, the mirroring of synth parameters and their automators onto the voices, and
// the five modulation lists.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "core/dsp/ChangeBits.h"
#include "params/ParameterAutomator.h"

#include <cmath>
#include <cstdint>

//==============================================================================
int FervorSynthAP::voiceCounterpart (int i) noexcept
{
    return SynthParameterTable::voiceTarget (i);
}

// Maps a synth modulation source to the matching list inside a voice. A value outside the four
// named cases falls to the MPE Y list.
int FervorSynthAP::voiceListFor (int source) noexcept
{
    switch (source)
    {
        case velocitySource:   return FervSynthVoice::velocityList;
        case afterTouchSource: return FervSynthVoice::afterTouchList;
        case mpeXSource:       return FervSynthVoice::mpeXList;
        case releaseSource:    return FervSynthVoice::releaseList;
        default:               return FervSynthVoice::mpeYList;
    }
}

// Uses the same default as voiceListFor, so an unexpected source reaches the MPE Y list on both
// sides and never indexes outside the array.
FervorSynthAP::ModulationList& FervorSynthAP::getModulationList (int source) noexcept
{
    switch (source)
    {
        case velocitySource:   return lists[velocitySource];
        case afterTouchSource: return lists[afterTouchSource];
        case mpeXSource:       return lists[mpeXSource];
        case releaseSource:    return lists[releaseSource];
        default:               return lists[mpeYSource];
    }
}

//==============================================================================
FervSynthVoice* FervorSynthAP::getVoice (int index) const
{
    const juce::ScopedLock sl (synthesiser->getVoicesLock());
    return synthesiser->getSynthVoice (index);
}

int FervorSynthAP::getNumVoices() const
{
    return synthesiser->getNumVoices();
}

// Before a note has started, or after a rebuild has cleared lastStartedVoice, voice 0 stands in.
// The result can still be null if the pool is empty.
FervSynthVoice* FervorSynthAP::getActiveVoice() const
{
    if (auto* last = lastStartedVoice.load())
        return last;

    return getVoice (0);
}

void FervorSynthAP::setPoly (bool on)
{
    poly = on;

    // Voice 0's state is saved before the rebuild, which loads it into each voice it sets up. What
    // a voice holds beyond the mirrored parameters thus survives a change between poly and mono.
    if (auto* voice = getVoice (0))
    {
        voiceTemplate = juce::ValueTree ("voice");
        voice->saveState (voiceTemplate);
    }

    rebuildVoices();
}

void FervorSynthAP::rebuildVoices()
{
    const int wanted = poly.load() ? maxVoices : 1;

    // New voices are built away from the audio thread; the pool changes between two blocks.
    juce::OwnedArray<FervSynthVoice> newVoices;

    // Only the missing voices are built: with one voice in the pool and poly wanted, that is
    // maxVoices - 1. Going from poly to mono builds none.
    for (int i = synthesiser->getNumVoices(); i < wanted; ++i)
        newVoices.add (new FervSynthVoice());

    const juce::ScopedLock callback (getCallbackLock());
    rebuildVoicesLocked (newVoices);
}

// Expects the callback lock to be held. It adds voices but removes none, so after a switch to mono
// the others stay in the pool while startNote plays voice 0 alone. Voices left over in newVoices
// are deleted with the caller's array.
void FervorSynthAP::rebuildVoicesLocked (juce::OwnedArray<FervSynthVoice>& newVoices)
{
    const auto r = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const auto blockSize = getBlockSize() > 0 ? getBlockSize() : 512;

    // Cleared so that getActiveVoice falls back to voice 0 until a note starts under the new
    // setup.
    lastStartedVoice = nullptr;
    instrument->poly = poly.load();
    // The mono list of held keys starts empty, so a key pressed under the former mode cannot be
    // brought back by a later note-off.
    instrument->numHeldNotes = 0;
    synthesiser->setCurrentPlaybackSampleRate (r);

    const int n = poly.load() ? maxVoices : 1;

    for (int i = 0; i < n; ++i)
    {
        // A new voice is taken only when index i is just past the end of the pool; voices already
        // there are reused and set up again.
        if (synthesiser->getNumVoices() == i && ! newVoices.isEmpty())
            synthesiser->addSynthVoice (newVoices.removeAndReturn (0));

        auto* voice = synthesiser->getSynthVoice (i);
        if (voice == nullptr)
            continue;

        voice->clearModulations();
        voice->prepare (r, blockSize);
        voice->filter.setPlayHead (&shared->getPlayHead());
        voice->filter.reset();

        // Loaded before the parameter copy below, so where the saved state and the synth disagree,
        // the synth's present value wins.
        if (voiceTemplate.getNumChildren() > 0)
            voice->loadState (voiceTemplate);

        // The voice takes the synth's current settings, so a fresh voice sounds like the others.
        for (int s = 0; s < getNumParams(); ++s)
        {
            const auto g = voiceCounterpart (s);
            if (g >= 0)
                if (auto* vp = voice->getParam (g))
                    vp->setPlainValue (getParam (s)->getPlainValue());
        }

        // These two settings are plain members of the voice, so they are set directly here, as
        // pushChangedValue does when they change later.
        voice->filterEnvelopeStrength = getParam (filterEnvStrParam)->getNormalisedValue();
        voice->glideSpeed = getParam (portamentoParam)->getPlainValue();

        // Each voice follows the synth's modulation lists.
        for (int source = 0; source < numSources; ++source)
        {
            auto& voiceList = voice->getModulationList (voiceListFor (source));
            // Emptied first, because a reused voice still holds entries from its previous setup.
            voiceList.clear();
            auto& list = getModulationList (source);

            for (int e = 0, count = list.size(); e < count; ++e)
                if (auto* p = list.get (e))
                {
                    const auto g = voiceCounterpart (p->getParameterIndex());
                    if (auto* vp = g >= 0 ? voice->getParam (g) : nullptr)
                    {
                        voiceList.add (vp);
                        // The depth travels with the list entry; without it the voice would follow
                        // the source by a different amount than the synth shows.
                        vp->setModulationDepth (p->getModulationDepth());
                    }
                }
        }
    }

    synthesiser->setVoiceStealingEnabled (true);
    synthesiser->setCurrentPlaybackSampleRate (r);
    // The next updateParameters then compares against nothing and pushes every value, including
    // any that changed during the rebuild.
    forgetPushedValues();

    sendChangeMessage();
}

//==============================================================================
void FervorSynthAP::applyZoneLayout (int masterPitchbendRange)
{
    juce::MPEZoneLayout layout;
    // Fifteen member channels plus the master channel take up all 16 MIDI channels. Each note can
    // bend by 48 semitones, and the master range is held to 0 to 96.
    layout.setLowerZone (15, 48, juce::jlimit (0, 96, masterPitchbendRange));
    // Notes end while the old layout still applies, since their channels and bend ranges may mean
    // something else under the new one.
    instrument->releaseAllNotes();
    synthesiser->setZoneLayout (layout);
}

float FervorSynthAP::bendAmount() const
{
    // A whole number of semitones: the skewed range can hand back 2 as 1.9999.
    return std::round (getParam (pitchBendAmountParam)->getPlainValue());
}

void FervorSynthAP::setMpeEnabled (bool on)
{
    // Keeps the audio callback out while channel mode, tracking and bend range change together.
    const juce::ScopedLock callback (getCallbackLock());

    mpeEnabled = on;
    const auto amount = bendAmount();

    if (on)
    {
        applyZoneLayout ((int) (2.0f * amount));
    }
    else
    {
        // The range excludes its end, so { 1, 17 } means channels 1 to 16.
        instrument->setLegacyModeChannelRange ({ 1, 17 });

        // Enabling does nothing if legacy mode is already on, which is why the channel range is
        // also set on its own above. The 24 given here is replaced by the real amount below.
        if (! instrument->isLegacyModeEnabled())
            instrument->enableLegacyMode (24, { 1, 17 });

        // A legacy channel can carry a whole chord, so bend, pressure and timbre reach every note
        // on it.
        instrument->setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        instrument->setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        instrument->setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        instrument->setLegacyModePitchbendRange ((int) amount);
    }

    instrument->releaseAllNotes();

    // After the notes have been released, the voices are told that the bend may have changed,
    // since the range behind it is new.
    for (int i = 0; i < synthesiser->getNumVoices(); ++i)
        if (auto* voice = synthesiser->getSynthVoice (i))
            voice->notePitchbendChanged();

    sendChangeMessage();
}

//==============================================================================
void FervorSynthAP::updateParameters()
{
    filterLfo.updateParameters();

    // The voices play the synth's values: each changed one is copied as a plain value (a voice
    // parameter's range can differ from the synth's, and the voice must play what the synth shows).
    // Only the parameters whose value changed since the last block are looked at.
    for (size_t w = 0; w < changedValues.size(); ++w)
    {
        // Walks the set bits from the lowest up, as bits & (bits - 1) clears the lowest one. Bits
        // 1 and 3 set gives two passes, and bit 3 of word 1 is parameter 64 + 3 = 67.
        for (auto bits = takeChangeBits (changedValues[w]); bits != 0; bits &= bits - 1)
            pushChangedValue ((int) w * 64 + lowestBit (bits));
    }
}

// Gives each parameter its own bit to raise when its value changes: parameter 70 gets bit 6 of
// word 1. updateParameters turns that position back into an index, so both must keep the same
// layout.
void FervorSynthAP::watchValueChanges()
{
    for (int i = 0; i < numSynthParams; ++i)
        getParam (i)->setValueChangeFlag (&changedValues[(size_t) (i / 64)], std::uint64_t { 1 } << (i % 64));
}

void FervorSynthAP::forgetPushedValues() noexcept
{
    // NaN equals nothing, not even itself, so the comparison in pushChangedValue cannot skip the
    // first push of any parameter.
    pushedValues.fill (std::numeric_limits<float>::quiet_NaN());

    for (size_t w = 0; w < changedValues.size(); ++w)
    {
        const auto first = (int) w * 64;
        const auto count = juce::jmin (64, numSynthParams - first);
        // Marks just the bits that belong to real parameters: a last word with 6 of them gets
        // binary 111111. A full word is handled apart because shifting a 64-bit value by 64 is
        // undefined.
        changedValues[w].fetch_or (count == 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << count) - 1);
    }
}

void FervorSynthAP::pushChangedValue (int i)
{
    auto* synthParam = getParam (i);
    const auto value = synthParam->getPlainValue();
    auto& pushed = pushedValues[(size_t) i];

    // A value that moved and came back before the block was handled raises its bit but needs no
    // work.
    if (value == pushed)
        return;

    pushed = value;

    // Parameters with a counterpart in the voice are finished here; only those without one reach
    // the switch.
    if (const auto g = voiceCounterpart (i); g >= 0)
    {
        for (int n = 0; n < synthesiser->getNumVoices(); ++n)
            if (auto* voice = synthesiser->getSynthVoice (n))
                if (auto* vp = voice->getParam (g))
                    vp->setPlainValue (value);

        return;
    }

    switch (i)
    {
        case filterEnvStrParam:
        {
            // The envelope strength is used as a normalised value, unlike the glide speed below,
            // which takes the plain one.
            const auto strength = synthParam->getNormalisedValue();

            for (int n = 0; n < synthesiser->getNumVoices(); ++n)
                if (auto* voice = synthesiser->getSynthVoice (n))
                    voice->filterEnvelopeStrength = strength;
            break;
        }

        case portamentoParam:
            for (int n = 0; n < synthesiser->getNumVoices(); ++n)
                if (auto* voice = synthesiser->getSynthVoice (n))
                    voice->glideSpeed = value;
            break;

        case pitchBendAmountParam:
            // Both branches release all notes, so moving the bend amount ends whatever is
            // sounding.
            if (instrument->isLegacyModeEnabled())
                instrument->setLegacyModePitchbendRange (juce::roundToInt (bendAmount()));
            else
                applyZoneLayout ((int) bendAmount());
            break;

        default:
            break;
    }
}

void FervorSynthAP::parameterValueChanged (int i, float v)
{
    InternalPlugin::parameterValueChanged (i, v);

    // Changes made during construction or on another thread stop here. Their plain values still
    // reach the voices through the change bits.
    if (! constructed || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Beat quantisation is a setting of the value, not a value: it follows on the message thread.
    if (const auto g = voiceCounterpart (i); g >= 0)
    {
        auto* synthValue = getParam (i)->getValueObject();

        // Values not in beat mode have no quantisation to pass on.
        if (synthValue == nullptr || ! synthValue->isBeatMode())
            return;

        for (int n = 0; n < synthesiser->getNumVoices(); ++n)
            if (auto* voice = getVoice (n))
                if (auto* vp = voice->getParam (g))
                    vp->setBeatQuantisation (synthValue->getBeatQuantisation());
    }
}

//==============================================================================
void FervorSynthAP::startNote (juce::MPENote note)
{
    // Scales the 14-bit velocity to 0..1, so 16383 gives 1. It is applied to the synth's own
    // parameters before a voice is chosen, in poly and mono alike.
    getModulationList (velocitySource).apply ((float) note.noteOnVelocity.as14BitInt() / 16383.0f);

    if (poly.load())
    {
        auto* voice = synthesiser->findVoiceForNote (note);
        // With no voice to be had, the note is dropped.
        if (voice == nullptr)
            return;

        // Modulation left from the voice's former note must end before the new one starts, or it
        // would colour the new note.
        for (int i = 0; i < voice->getNumParams(); ++i)
            voice->getParam (i)->endModulation (true);

        // Only poly notes restart the oscillators. In mono they run on, so a glide has no break in
        // the wave.
        voice->resetOscillators();
        synthesiser->startNoteOnVoice (voice, note);
        lastStartedVoice = voice;
        return;
    }

    auto* voice = synthesiser->getSynthVoice (0);
    if (voice == nullptr)
        return;

    // A default MPENote has initialNote 0, so any other number means the voice is still on a note
    // and can glide. This is asked before startNoteOnVoice replaces that note.
    if (voice->getCurrentlyPlayingNote().initialNote != 0)
    {
        voice->startGlideFrom ((float) note.initialNote);
    }
    else
    {
        // A note with nothing to glide from starts on its pitch at once.
        for (auto& osc : voice->oscillators)
        {
            osc.setFrequencyRampTarget (1.0f);
            osc.jumpToTargets();
        }
    }

    synthesiser->startNoteOnVoice (voice, note);

    // A voice that did not become active is not recorded, so getActiveVoice keeps its earlier
    // answer.
    if (voice->isActive())
        lastStartedVoice = voice;
}

//==============================================================================
void FervorSynthAP::createAutomators()
{
    // The returned automators are not needed here; the calls make sure that findAutomator in
    // mirrorAutomators has something to find.
    for (int i = 0; i < numSynthParams; ++i)
        if (voiceCounterpart (i) >= 0)
            getParam (i)->getAutomator();
}

void FervorSynthAP::mirrorAutomators()
{
    // Every automator involved exists before audio starts (the synth's at construction, the
    // voices' with the voices), so nothing here allocates.
    std::uint64_t mirroredVoiceParams = 0;

    for (int i = 0; i < numSynthParams; ++i)
    {
        const auto g = voiceCounterpart (i);
        auto* synthAutomator = g >= 0 ? getParam (i)->findAutomator() : nullptr;

        if (synthAutomator == nullptr)
            continue;

        // One pass is still made after automation stops: with running false and mirrored true, the
        // voices are switched off below and mirrored turns false. From the next block on, the
        // parameter is skipped.
        const bool running = synthAutomator->isRunning();
        auto& mirrored = voicesAutomated[(size_t) i];

        // Nothing to mirror while neither side automates.
        if (! running && ! mirrored)
            continue;

        for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        {
            auto* voice = synthesiser->getSynthVoice (n);
            auto* vp = voice != nullptr ? voice->getParam (g) : nullptr;
            auto* voiceAutomator = vp != nullptr ? vp->findAutomator() : nullptr;

            if (voiceAutomator == nullptr)
                continue;

            // Writes only on a difference, so steady settings cost a comparison rather than a set
            // on every voice in every block.
            auto copy = [] (ParameterValueObject& to, const ParameterValueObject& from)
            {
                if (to.getValue() != from.getValue())
                    to.setValue (from.getValue());
            };

            copy (voiceAutomator->getDepth(), synthAutomator->getDepth());
            copy (voiceAutomator->getRate(), synthAutomator->getRate());
            copy (voiceAutomator->getSkew(), synthAutomator->getSkew());
            copy (voiceAutomator->getPhase(), synthAutomator->getPhase());

            if (voiceAutomator->isRunning() != running)
                voiceAutomator->setRunning (running);
        }

        mirrored = running;

        // One bit per voice parameter, so g must stay below 64.
        if (running)
            mirroredVoiceParams |= std::uint64_t { 1 } << g;
    }

    // A voice's block visits only the automators that mirror a running automation.
    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = synthesiser->getSynthVoice (n))
            voice->setAutomationMirrored (mirroredVoiceParams);
}

//==============================================================================
void FervorSynthAP::addModulation (int source, int index)
{
    auto* p = getParam (index);
    if (p == nullptr)
        return;

    auto& list = getModulationList (source);
    // A parameter appears at most once in a source's list, so adding it again changes nothing.
    if (list.contains (p))
        return;

    list.add (p);

    const auto g = voiceCounterpart (index);
    // A parameter without a counterpart is modulated on the synth alone.
    if (g < 0)
        return;

    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = getVoice (n))
            if (auto* vp = voice->getParam (g))
                voice->getModulationList (voiceListFor (source)).add (vp);
}

// Here entry is a position in the source's list, not a parameter index as in addModulation. A
// position out of range is ignored.
void FervorSynthAP::removeModulation (int source, int entry)
{
    auto& list = getModulationList (source);
    if (entry < 0 || entry >= list.size())
        return;

    auto* p = list.get (entry);
    if (p == nullptr)
        return;

    // The modulation is cleared as the parameter leaves the list, since this source will no longer
    // reach it to undo the offset.
    p->clearModulation();
    list.remove (p);

    const auto g = voiceCounterpart (p->getParameterIndex());
    if (g < 0)
        return;

    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = getVoice (n))
            if (auto* vp = voice->getParam (g))
            {
                auto& voiceList = voice->getModulationList (voiceListFor (source));
                // Only a voice that follows this source is touched, so a voice parameter absent
                // from the list keeps its modulation.
                if (voiceList.contains (vp))
                {
                    vp->clearModulation();
                    voiceList.remove (vp);
                }
            }
}

void FervorSynthAP::setModulationAmount (int source, int entry, float amount)
{
    auto& list = getModulationList (source);
    if (entry < 0 || entry >= list.size())
        return;

    auto* p = list.get (entry);
    if (p == nullptr)
        return;

    // The depth is stored on the parameter, not on the list entry, and is then repeated on each
    // voice's counterpart.
    p->setModulationDepth (amount);

    const auto g = voiceCounterpart (p->getParameterIndex());
    if (g < 0)
        return;

    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = getVoice (n))
            if (auto* vp = voice->getParam (g))
                vp->setModulationDepth (amount);
}

//==============================================================================
bool FervorSynthAP::getOscillatorStereo (int oscillator)
{
    // Rebuilds hold the same lock, so voice 0 is not read halfway through being set up.
    const juce::ScopedLock callback (getCallbackLock());
    auto* voice = getVoice (0);
    return voice != nullptr && voice->oscillators[juce::jlimit (0, 2, oscillator)].isStereo();
}

void FervorSynthAP::setOscillatorStereo (int oscillator, bool stereo)
{
    // Every voice in the pool is written, including those idle in mono, so voice 0 can answer for
    // all of them when read back.
    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = getVoice (n))
            voice->oscillators[juce::jlimit (0, 2, oscillator)].setStereo (stereo);
}

int FervorSynthAP::getOscillatorWaveType (int oscillator) const
{
    auto* voice = getVoice (0);
    // With no voice to ask, the answer is -1. An oscillator index outside 0..2 is pulled to the
    // nearest end, so 5 reads the third oscillator.
    return voice != nullptr ? voice->oscillators[juce::jlimit (0, 2, oscillator)].getWaveType() : -1;
}

void FervorSynthAP::setOscillatorWaveType (int oscillator, int type)
{
    for (int n = 0; n < synthesiser->getNumVoices(); ++n)
        if (auto* voice = getVoice (n))
            voice->oscillators[juce::jlimit (0, 2, oscillator)].setWaveType (type);
}
