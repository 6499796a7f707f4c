/*
 * Renders one MPE note: three oscillators go into a work buffer, the volume envelope shapes them,
 * a filter modulated by a second envelope follows, and the result is added to the output with the
 * voice's volume and pan. The constructor builds the parameters in a fixed index order, and the
 * bit words that report changed values and moving modulations count by the same indices. Each
 * rendered piece first moves glide, detune, automation and modulation, then produces sound from
 * the new values. A note-off does not free the voice; it stays active until both envelopes have
 * ended and the piece carries no more sound.
 */
#include "synth/FervSynthVoice.h"

#include "core/MySharedData.h"
#include "core/dsp/ChangeBits.h"
#include "params/ParameterAutomator.h"

#include <cmath>

namespace
{
const juce::String degreeSign = juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));

// The parameter works on 0..1 inside, and the range given here is the plain one that getPlainValue
// reports. Empty units leave the units as the constructor made them.
MidiParam* makePlain (const juce::String& name, float min, float max, const juce::String& units)
{
    auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setRange (min, max);
    if (units.isNotEmpty())
        p->setUnits (units);
    return p;
}

void setSlopeRange (MidiParam* p)
{
    p->setRange (-100.0f, 100.0f);
    p->setUnits ("%");
}

/** 14-bit MPE dimension to 0..1. */
float unipolar (juce::MPEValue v) noexcept   { return (float) v.as14BitInt() / 16383.0f; }

/** 14-bit MPE dimension to -1..1. */
float bipolar (juce::MPEValue v) noexcept    { return ((float) v.as14BitInt() / 16383.0f - 0.5f) * 2.0f; }
} // namespace

FervSynthVoice::FervSynthVoice()
    : shared (getSharedData())
{
    oscillators[0].setWaveType (WaveGenerator::square);
    oscillators[1].setWaveType (WaveGenerator::sine);
    oscillators[2].setWaveType (WaveGenerator::sine);

    for (auto& osc : oscillators)
        osc.setMode (WaveGenerator::bandLimited);

    workBuffer.clear();
    // The unit of each sustain has to match the range its alias gets in makeParameters: decibels
    // for the volume envelope, percent for the filter envelope.
    volumeEnvelope.setSustainInDb (true);
    filterEnvelope.setSustainInDb (false);
    volumeEnvelope.setOutputLevelMeasured (false);   // nothing shows a voice's envelope level

    makeParameters();

    filter.enabledParam.setPlainValue (1.0f);
    filter.lfo.enabledParam.setPlainValue (1.0f);
    setFilterAnalyserEnabled (false);
    filter.loadDefaultPreset = false;
    filter.lfo.loadDefaultPreset = false;
    filter.analyser.loadDefaultPreset = false;
}

FervSynthVoice::~FervSynthVoice()
{
    // The modulation lists are emptied while the parameters still exist; releaseParams comes after
    // them.
    for (auto& list : modulationLists)
        list.clear();

    // The aliases go before the envelopes and the filter whose parameters they share.
    releaseParams (0);
}

// The order of the addParam calls decides each parameter's index. The index constants, the groups
// and the bits of the change words all count on it, so a parameter inserted in the middle shifts
// every one behind it.
void FervSynthVoice::makeParameters()
{
    auto* volume = addParam (makePlain ("Volume", -100.0f, 0.0f, "dB"));
    volume->setSkewForCentre (-30.0f);
    volume->setPlainValue (0.0f);
    // Start value and default are set separately, and the default is on the 0..1 scale: the voice
    // starts at 0 dB, while 0.8 is a position in the range and not a level in decibels.
    volume->setDefaultValue (0.8f, true);

    auto* pan = addParam (makePlain ("Pan", -100.0f, 100.0f, {}));
    pan->setPlainValue (0.0f);
    pan->setDefaultValue (0.5f, true);

    // Volume envelope (2..8)
    auto* attack = addParam (new MidiParam (volumeEnvelope.getAttack()));
    attack->setDefaultValue (0.2f, true);
    auto* decay = addParam (new MidiParam (volumeEnvelope.getDecay()));
    decay->setDefaultValue (0.1f, true);
    auto* sustain = addParam (new MidiParam (volumeEnvelope.getSustain()));
    // This alias shares the envelope's own sustain parameter, so the range in decibels belongs
    // with setSustainInDb (true). loadState sets the same range, units and skew again.
    sustain->setRange (-120.0f, 0.0f);
    sustain->setUnits ("dB");
    sustain->setSkewForCentre (-36.0f);
    sustain->setPlainValue (-6.0f);
    sustain->setDefaultValue (0.95f, true);
    auto* release = addParam (new MidiParam (volumeEnvelope.getRelease()));
    release->setDefaultValue (0.2f, true);

    for (int i = ADSR_Generator::attackSlopeParam; i <= ADSR_Generator::releaseSlopeParam; ++i)
        setSlopeRange (addParam (new MidiParam (volumeEnvelope.getParameter (i))));

    // Filter (9..14)
    auto* freq = addParam (new MidiParam ("Freq", *filter.getParam (AutoFilterProcessor::freqIndex)));
    freq->setDisplayName ("Filter Freq");
    freq->setRange (20.0f, 20000.0f);
    freq->setUnits ("Hz");
    // Puts 1000 Hz at the middle of the travel, so the default of 0.5 means 1000 Hz, although the
    // voice starts at 8000.1 Hz.
    freq->setSkewForCentre (1000.0f);
    freq->setPlainValue (8000.1f);
    freq->setDefaultValue (0.5f, true);

    auto* res = addParam (new MidiParam ("Res", *filter.getParam (AutoFilterProcessor::resIndex)));
    res->setRange (0.1f, 2.0f);
    res->setPlainValue (1.0f);
    res->setDefaultValue (0.5f, true);

    addParam (new MidiParam ("Filter LFO Freq", *filter.lfo.getParam (WaveGenProcessor::freqParam)))->setDisplayName ("Filter LFO Freq");

    auto* lfoAmp = addParam (new MidiParam ("Filter LFO Amp", *filter.lfo.getParam (WaveGenProcessor::ampParam)));
    lfoAmp->setDisplayName ("Filter LFO Amp");
    lfoAmp->getValueObject()->setRangeForMode ((int) ParameterValueObject::RangeMode::unquantised,
                                               juce::NormalisableRange<float> (0.0f, 100.0f), false);
    lfoAmp->setRange (0.0f, 100.0f);
    lfoAmp->setUnits ("%");

    auto* lfoWarp = addParam (new MidiParam ("Filter LFO Warp", *filter.lfo.getParam (WaveGenProcessor::warpParam)));
    lfoWarp->setDisplayName ("Filter LFO Warp");
    lfoWarp->setDefaultValue (0.5f, true);
    auto* lfoPhase = addParam (new MidiParam ("Filter LFO Phase", *filter.lfo.getParam (WaveGenProcessor::phaseParam)));
    lfoPhase->setDisplayName ("Filter LFO Phase");
    lfoPhase->setDefaultValue (0.5f, true);

    // Filter envelope (15..22)
    const char* filterEnvNames[] = { "Filter Env Attack", "Filter Env Decay", "Filter Env Sustain", "Filter Env Release" };
    const float filterEnvDefaults[] = { 0.2f, 0.5f, 1.0f, 0.2f };

    for (int i = 0; i < 4; ++i)
    {
        // The index i runs through attack, decay, sustain and release, the order in which both
        // arrays above are written. The alias gets a name with the "Filter Env" prefix, which
        // keeps it apart from the volume envelope's parameters, and shows the envelope's own
        // shorter name.
        auto& source = filterEnvelope.getParameter (i);
        auto* p = addParam (new MidiParam (filterEnvNames[i], source));
        p->setDisplayName (source.getName (1024));
        if (i == ADSR_Generator::sustainParam)
            p->setUnits ("%");
        p->setDefaultValue (filterEnvDefaults[i], true);
    }

    auto* envStr = addParam (makePlain ("Filter Env Str", 0.0f, 1.0f, {}));
    envStr->setPlainValue (0.5f);
    envStr->setDefaultValue (0.5f, true);

    for (int i = ADSR_Generator::attackSlopeParam; i <= ADSR_Generator::releaseSlopeParam; ++i)
        setSlopeRange (addParam (new MidiParam (filterEnvelope.getParameter (i))));

    // Detune (23, 24)
    addParam (makePlain ("Detune Env", -100.0f, 100.0f, "cents"))->setDisplayName ("Detune Amount");
    addParam (makePlain ("Detune Decay", 5.0f, 500.0f, "ms"));

    // Oscillators (25..45); oscillator 2's names carry two blanks.
    auto oscName = [] (int osc, const char* what, bool doubleBlank)
    {
        // For example oscName (1, "Pan", true) gives "OSC2  Pan", while Volume, Phase and
        // Overtones pass false and keep a single blank for oscillator 2 as well.
        return "OSC" + juce::String (osc + 1) + ((osc == 1 && doubleBlank) ? "  " : " ") + what;
    };

    // The oscillator parameters are laid out kind by kind with three neighbours each, so an index
    // is oscVolumeParam + 3 * kind + oscillator. applyOscillatorParameters recovers the oscillator
    // from this layout; grouping them by oscillator instead would break it.
    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Volume", false), -100.0f, 0.0f, "dB"));
        p->setSkew (5.0f);
        p->setPlainValue (0.0f);
        p->setDefaultValue (1.0f, true);
    }

    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Pan", true), -100.0f, 100.0f, "%"));
        p->setPlainValue (0.0f);
        p->setDefaultValue (0.5f, true);
    }

    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Pitch", true), -36.0f, 36.0f, {}));
        p->setPlainValue (0.0f);
        p->setDefaultValue (0.5f, true);
    }

    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Tone", true), 0.0f, 24.0f, {}));
        p->setRangeForMode ((int) ParameterValueObject::RangeMode::pitch, juce::NormalisableRange<float> (0.0f, 24.0f));
        p->setPitchQuantisation (4095);
        p->setPlainValue (0.0f);
        p->setDefaultValue (0.0f, true);
    }

    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Skew", true), -100.0f, 100.0f, "%"));
        p->setPlainValue (0.0f);
        p->setDefaultValue (0.5f, true);
    }

    for (int o = 0; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Phase", false), -180.0f, 180.0f, degreeSign));
        p->setPlainValue (0.0f);
        p->setDefaultValue (0.5f, true);
    }

    auto* overtones1 = addParam (makePlain ("OSC1 Overtones", 4.0f, 128.0f, {}));
    // Oscillator 1 places 32 at the middle of its travel, whereas the other two take a fixed skew,
    // so the same normalised position need not give the same number of overtones.
    overtones1->setSkewForCentre (32.0f);
    overtones1->setDefaultValue (0.5f, true);

    for (int o = 1; o < 3; ++o)
    {
        auto* p = addParam (makePlain (oscName (o, "Overtones", false), 4.0f, 128.0f, {}));
        p->setSkew (0.5f);
        p->setDefaultValue (0.5f, true);
    }

    // A mismatch means that the index constants no longer fit the calls above. The check runs in
    // debug builds only.
    jassert (getNumParams() == numVoiceParams);

    addGroup (2, 8, "Envelope");
    addGroup (9, 14, "Filter");
    addGroup (15, 22, "Filter Envelope");

    // The automators that mirror the synth's exist before audio starts; each parameter reports
    // the start of a modulation, so that blocks advance only modulations that move.
    for (int i = 0; i < numVoiceParams; ++i)
    {
        auto* p = getParam (i);
        voiceParams[(size_t) i] = p;
        p->getAutomator();
        // Bit i stands for parameter i in a 64-bit word, so the voice can have at most 64
        // parameters this way; the last index in use is 45.
        p->setModulationActivityFlag (&modulationActivity, std::uint64_t { 1 } << i);

        // Only the oscillator settings report value changes. Volume and pan are compared in
        // addOutput, and the detune settings are read whenever a detune is running.
        if (i >= oscVolumeParam)
            p->setValueChangeFlag (&changedOscillatorValues, std::uint64_t { 1 } << i);
    }

    // The oscillators start from the parameters' values.
    appliedOscillatorValues.fill (std::numeric_limits<float>::quiet_NaN());
    // Both steps are needed to force every setting through. The raised bits make
    // applyOscillatorParameters look at each one, and the NaN it finds as the applied value is
    // unequal to any number, so the test for an unchanged value cannot skip it.
    changedOscillatorValues.store (allOscillatorValues);
    applyParameters();
}

//==============================================================================
void FervSynthVoice::setCurrentSampleRate (double newRate)
{
    // Keeps the block size of the last prepare, because this callback brings a rate only.
    prepare (newRate, preparedBlockSize);
}

void FervSynthVoice::prepare (double newRate, int maximumBlockSize)
{
    // The base class stores the rate that getSampleRate returns, which the pitch and time
    // calculations of this voice read.
    juce::MPESynthesiserVoice::setCurrentSampleRate (newRate);
    preparedBlockSize = juce::jmax (1, maximumBlockSize);

    // The buffer grows but never shrinks: after preparing for 512 samples it holds 513, and
    // preparing for 64 later leaves it at 513. Its length, not preparedBlockSize, is what
    // renderNextBlock uses as the size of a piece.
    if (workBuffer.getNumSamples() < preparedBlockSize + 1)
        workBuffer.setSize (2, preparedBlockSize + 1, true, true, false);

    for (auto& osc : oscillators)
        osc.prepare (newRate);

    volumeEnvelope.prepare ((int) newRate);
    filterEnvelope.prepare ((int) newRate);
    filter.prepareToPlay (newRate, preparedBlockSize);
    setParamsSampleRate (newRate);
    // After a new rate every oscillator setting is sent again at the next block or note start,
    // even when its value is the same as before.
    appliedOscillatorValues.fill (std::numeric_limits<float>::quiet_NaN());
    changedOscillatorValues.store (allOscillatorValues);
}

void FervSynthVoice::setFilterAnalyserEnabled (bool enabled)
{
    filter.analyser.enabledParam.setPlainValue (enabled ? 1.0f : 0.0f);
}

//==============================================================================
void FervSynthVoice::noteStarted()
{
    // The note starts with the settings of this block (the pitch offsets count at note start).
    applyParameters();

    const auto note = getCurrentlyPlayingNote();

    getModulationList (velocityList).apply (unipolar (note.noteOnVelocity));

    // Note 69 gives 440 Hz and note 81 gives 440 * 2^(12/12) = 880 Hz. Only the key counts here;
    // pitch bend, glide and detune are added in updateAutomation as a ratio on top of it.
    const auto frequency = 440.0 * std::pow (2.0, (note.initialNote - 69) / 12.0);
    // A voice that has no rate yet would otherwise divide by zero.
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    // The increment is in radians per sample: 440 Hz at 44100 Hz gives 440 / 44100 * 2 pi, about
    // 0.0627.
    const auto baseIncrement = (float) (frequency / rate) * juce::MathConstants<float>::twoPi;

    pitchBend = (float) note.totalPitchbendInSemitones;
    // Cents become semitones, so 50 cents start the note 0.5 semitones high. updateAutomation then
    // brings this offset down to zero.
    detuneValue = getParam (detuneEnvParam)->getPlainValue() / 100.0f;

    for (auto& osc : oscillators)
        osc.setFrequency (baseIncrement);

    // Both envelopes continue from where a still sounding voice is.
    volumeEnvelope.noteOn (false);
    filterEnvelope.noteOn (false);
}

void FervSynthVoice::noteStopped (bool allowTailOff)
{
    getModulationList (releaseList).apply (unipolar (getCurrentlyPlayingNote().noteOffVelocity));

    // Without tail-off (a stolen voice, or every voice turned off at once) the voice still falls
    // from its current level with its release: cutting it to silence would click, and leaving it
    // sounding would keep a note the synthesiser no longer knows about.
    juce::ignoreUnused (allowTailOff);
    // The voice stays active after this. Only endOfSound clears the note, once renderPiece finds
    // that both envelopes have ended and nothing sounds.
    volumeEnvelope.noteOff (true);
    filterEnvelope.noteOff (true);
}

void FervSynthVoice::notePressureChanged()
{
    getModulationList (afterTouchList).apply (unipolar (getCurrentlyPlayingNote().pressure));
}

void FervSynthVoice::notePitchbendChanged()
{
    const auto note = getCurrentlyPlayingNote();
    // The two uses of the bend differ: the modulation list gets the note's own bend as -1..1 (0
    // gives -1, 16383 gives 1), while the pitch takes the total in semitones, which includes the
    // bend of the zone's master channel.
    getModulationList (mpeXList).apply (bipolar (note.pitchbend));
    pitchBend = (float) note.totalPitchbendInSemitones;
}

void FervSynthVoice::noteTimbreChanged()
{
    getModulationList (mpeYList).apply (bipolar (getCurrentlyPlayingNote().timbre));
}

//==============================================================================
void FervSynthVoice::startGlideFrom (float note)
{
    // The argument is the note to arrive at; the starting pitch is read from what oscillator 0
    // plays now. So this has to run before noteStarted gives the oscillators a new frequency and
    // before resetOscillators aims their multiplier at 1.
    auto& first = oscillators[0];
    const auto f = first.getFrequencyMultiplier() * first.getMasterIncrement()
                   / juce::MathConstants<float>::twoPi * (float) getSampleRate();

    // Frequency back to a note number, kept within 0..96. A frequency of zero has no logarithm and
    // counts as note 0. With 440 Hz sounding and 57 as the new note, the offset becomes 69 - 57 =
    // 12, so the new note starts an octave high and falls.
    const auto from = f > 0.0f ? juce::jlimit (0.0f, 96.0f, 12.0f * std::log2 (f / 440.0f) + 69.0f) : 0.0f;
    glideOffset = from - note;
}

void FervSynthVoice::resetOscillators()
{
    for (auto& osc : oscillators)
    {
        // Phase and master phase both start at the phase setting, so a note begins at the same
        // point of the wave whatever played before.
        const auto x = osc.getPhaseOffsetTarget();
        osc.setPhase (x);
        osc.setMasterPhase (x);
        osc.setFrequencyRampTarget (1.0f);
        // Comes after the frequency target is set, so the multiplier is 1 at once and does not
        // ramp there from the old note's bend or glide.
        osc.jumpToTargets();
        osc.clear();

        // A voice that still sounds (a stolen one) fades its old note out under the new one.
        osc.restartFromSilence (isActive());
    }
}

void FervSynthVoice::clearModulations()
{
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getParam (i))
            p->clearModulation();
}

void FervSynthVoice::resetParams()
{
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getParam (i))
            p->endModulation (true);
}

//==============================================================================
void FervSynthVoice::updateAutomation (int n)
{
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    // The length of this block in seconds.
    const auto c = (float) (n / rate);

    // Glide back to the note, never overshooting.
    const auto d = c * glideSpeed * 0.6f * glideOffset;
    // The step is a share of what is left, so the glide slows down as it nears the note: with a
    // share of 0.1 an offset of 12 goes to 10.8 and then 9.72. A share above 1 lands exactly on
    // the note, and a step of the wrong sign counts as zero.
    if (glideOffset > 0.0f)
        glideOffset -= juce::jmin (glideOffset, juce::jmax (d, 0.0f));
    else if (glideOffset < 0.0f)
        glideOffset -= juce::jmax (glideOffset, juce::jmin (d, 0.0f));

    // From here h collects the whole pitch offset of the block in semitones.
    auto h = glideOffset + pitchBend;

    if (detuneValue != 0.0f)
    {
        const auto decayMs = juce::jmax (1.0f, voiceParams[detuneDecayParam]->getPlainValue());
        // The step makes the detune fall in a straight line: at 50 cents, a decay of 100 ms and a
        // block of 10 ms it is 0.01 / 0.1 * 0.5 = 0.05 semitones, so ten blocks bring 0.5 to zero.
        const auto step = c / (decayMs / 1000.0f) * (voiceParams[detuneEnvParam]->getPlainValue() / 100.0f);
        const auto next = detuneValue - step;
        // Clamped at zero from either side. Once it is there the branch above is skipped until the
        // next note sets a new value.
        detuneValue = (detuneValue > 0.0f) ? juce::jmax (0.0f, next) : juce::jmin (0.0f, next);
        h += detuneValue;
    }

    // Twelve semitones double the frequency. The ratio is a ramp target, so the pitch moves across
    // the block and does not step at its start.
    const auto ratio = std::exp2 (h / 12.0f);
    for (auto& osc : oscillators)
        osc.setFrequencyRampTarget (ratio);

    // Each parameter's automator moves it before its modulation rides on it.
    if (automationMirrored != 0)
    {
        auto* playHead = &shared->getPlayHead();

        // Visits the set bits from the lowest up: bits & (bits - 1) removes the one just handled,
        // so binary 1100 gives index 2, then 3, then ends.
        for (auto bits = automationMirrored; bits != 0; bits &= bits - 1)
        {
            auto* p = voiceParams[(size_t) lowestBit (bits)];

            if (p->isAutomationRunning())
                if (auto* automator = p->findAutomator())
                    automator->process (n, playHead);
        }
    }

    advanceModulations (n);
}

void FervSynthVoice::advanceModulations (int n) noexcept
{
    // Joins the modulations still moving from the last block with those that have reported a start
    // since then.
    auto live = liveModulations | takeChangeBits (modulationActivity);

    liveModulations = 0;

    for (; live != 0; live &= live - 1)
    {
        const auto index = lowestBit (live);
        auto* p = voiceParams[(size_t) index];
        p->advanceModulation (n);

        // The word is rebuilt from what still moves after this step, so an idle modulation costs
        // nothing until its parameter reports a new start.
        if (! p->isModulationIdle())
            liveModulations |= std::uint64_t { 1 } << index;
    }
}

void FervSynthVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int n)
{
    // A sub-block longer than the voice was prepared for (the synth's own slicing never hands
    // one over) is rendered in pieces: the work buffer never grows on the audio thread.
    const auto piece = juce::jmax (1, workBuffer.getNumSamples());

    // With a work buffer of 513 samples, 1200 samples are rendered as 513, 513 and 174. The loop
    // also ends early when a piece ends the note, since isActive is false from then on.
    for (int done = 0; done < n && isActive(); done += piece)
        renderPiece (out, startSample + done, juce::jmin (piece, n - done));
}

void FervSynthVoice::renderPiece (juce::AudioBuffer<float>& out, int startSample, int n)
{
    // A view of the first n samples of the work buffer, not a copy. Clearing it matters because
    // the oscillators are skipped when the volume envelope is not running, and the filter may
    // still run on the block.
    juce::AudioBuffer<float> view (workBuffer.getArrayOfWritePointers(), 2, 0, n);
    view.clear();

    // (The envelopes take their settings as they shape the block.)
    updateAutomation (n);
    // Has to follow updateAutomation, so that a setting which an automator has just moved is heard
    // in this block and not in the next.
    applyOscillatorParameters();

    // Taken before rendering, because applyToBuffer can end the envelope within this block; the
    // test further down asks the envelope again to notice that.
    const bool volumeActive = volumeEnvelope.isEnabled() && volumeEnvelope.isActive();

    if (volumeActive)
    {
        WaveGenerator* all[] = { &oscillators[0], &oscillators[1], &oscillators[2] };
        WaveGenerator::renderTogether (all, (int) std::size (all), view, n, 0);

        volumeEnvelope.applyToBuffer (view, 0.5f);
    }

    // Whether the block carries sound into the filter. Without a running volume envelope the
    // block stays cleared; with one that is still running it sounds, so only a block in which the
    // envelope ended needs measuring.
    auto m = 0.0f;

    if (volumeActive && ! volumeEnvelope.isActive())
        m = view.getRMSLevel (0, 0, n) + view.getRMSLevel (1, 0, n);

    const bool filterActive = filterEnvelope.isActive();

    if (filterActive || volumeActive || m > 0.0f)
    {
        // The envelope advances by the whole block and gives the filter one modulation value for
        // it.
        const auto e = filterEnvelope.advance (n);
        filter.modulationInput = e * filterEnvelopeStrength;
        runFilter (view);
    }

    // A block in which the volume envelope ends with sound in it has m above zero and keeps the
    // voice alive. In the next one volumeActive is false and m stays 0, so the note ends there,
    // provided the filter envelope has ended too.
    if (! filterEnvelope.isActive() && ! volumeEnvelope.isActive() && m == 0.0f)
        endOfSound();

    addOutput (out, view, startSample, n);
}

void FervSynthVoice::runFilter (juce::AudioBuffer<float>& buffer)
{
    // Events that the filter may have left in the buffer during an earlier call must not reach it
    // as input.
    emptyMidi.clear();

    // The filter is embedded in the voice: no meter shows it, nothing automates or modulates its
    // own parameters (the voice's aliases carry both) and it loads no state of its own, so its
    // DSP runs without the processor's per-block road; the synth's road around the voices has set
    // up denormals and the transport already. Anything unusual takes the whole road.
    if (buffer.getNumSamples() > filter.getPreparedBlockSize() || filter.getSampleRate() <= 0.0
        || filter.getCurrentPlayHead() == nullptr || filter.isBusy())
    {
        filter.processBlock (buffer, emptyMidi);
        return;
    }

    // The quick road has to bring the filter's settings up to date itself before it processes.
    filter.updateParameters();
    filter.process (buffer, emptyMidi);
}

void FervSynthVoice::endOfSound()
{
    // Makes isActive false, which stops the loop in renderNextBlock and lets the synthesiser give
    // this voice a new note.
    clearCurrentNote();
    outputGain[0] = outputGain[1] = 0.0f;
    glideOffset = 0.0f;
    volumeEnvelope.reset();
    filterEnvelope.reset();
    filter.reset();
    resetParams();

    for (auto& osc : oscillators)
        osc.clear();
}

void FervSynthVoice::addOutput (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& view, int startSample, int n)
{
    const auto volumeDb = voiceParams[volumeParam]->getPlainValue();
    const auto pan = voiceParams[panParam]->getNormalisedValue();

    // The powers below are worked out again only when volume or pan has moved; otherwise the
    // stored channel gains serve.
    if (volumeDb != appliedVolumeDb || pan != appliedPan)
    {
        appliedVolumeDb = volumeDb;
        appliedPan = pan;

        // The bottom of the range counts as silence and not as a gain of 0.00001.
        const auto v = volumeDb > -100.0f ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f;
        const auto p = 2.0f * pan;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = ch == 1 ? p : 2.0f - p;
            // In the centre x is 1 on both channels and gives 3 - 3 = 0 dB. At either end one
            // channel has x = 0 and gets +3 dB, a factor of about 1.41, and the other has x = 2
            // and gets 3 - 24 = -21 dB, about 0.09.
            const auto dB = 3.0f - 3.0f * x * x * x;
            channelGain[ch] = dB > -100.0f ? std::pow (10.0f, dB / 20.0f) * v : 0.0f;
        }
    }

    for (int ch = 1; ch >= 0; --ch)
    {
        const auto g = channelGain[ch];

        // With a mono output the second channel of the voice is not added.
        if (ch < out.getNumChannels())
        {
            // A gain that differs from the last block's is reached by a ramp across this block, so
            // a change of volume or pan does not click.
            if (juce::approximatelyEqual (outputGain[ch], g))
                out.addFrom (ch, startSample, view, ch, 0, n, g);
            else
                out.addFromWithRamp (ch, startSample, view.getReadPointer (ch), n, outputGain[ch], g);
        }

        // A voice that ended in this block starts its next note from silence.
        if (isActive())
            outputGain[ch] = g;
    }
}

//==============================================================================
void FervSynthVoice::applyParameters() noexcept
{
    volumeEnvelope.updateParameters();
    filterEnvelope.updateParameters();
    applyOscillatorParameters();
}

void FervSynthVoice::applyOscillatorParameters() noexcept
{
    // Only the settings whose values changed are read.
    for (auto bits = takeChangeBits (changedOscillatorValues) & allOscillatorValues; bits != 0; bits &= bits - 1)
    {
        const auto index = lowestBit (bits);
        auto* p = voiceParams[(size_t) index];
        const auto value = p->getPlainValue();
        auto& applied = appliedOscillatorValues[(size_t) (index - oscVolumeParam)];

        // A value can be reported as changed and still be what the oscillator already has, for
        // example after moving away and back.
        if (value == applied)
            continue;

        applied = value;
        // Index 38 with oscVolumeParam at 25 gives 13, and 13 % 3 = 1 selects the second
        // oscillator.
        const auto o = (index - oscVolumeParam) % 3;
        auto& osc = oscillators[o];

        // The first bound above the index names the kind, so the tests must stay in the order of
        // the indices. The units differ by kind: pan goes over as its 0..1 value, skew as -1..1,
        // and phase in radians, where 90 degrees become pi / 2.
        if (index < oscPanParam)
            osc.setVolumeDb (value);
        else if (index < oscPitchParam)
            osc.setPan (p->getNormalisedValue());
        else if (index < oscToneParam)
            osc.setMasterPitchOffset (value);
        else if (index < oscSkewParam)
            osc.setToneOffset (value);
        else if (index < oscPhaseParam)
            osc.setWarp (value / 100.0f);
        else if (index < oscOvertonesParam)
            osc.setPhaseOffsetTarget (value * juce::MathConstants<float>::pi / 180.0f);
        else
            osc.setOvertoneDepth (value);
    }
}

//==============================================================================
void FervSynthVoice::saveState (juce::ValueTree tree)
{
    // A ValueTree passed by value still refers to the same node, so what is written here reaches
    // the caller's tree.
    auto volEnv = tree.getOrCreateChildWithName ("volEnv", nullptr);
    volumeEnvelope.saveParams (volEnv);

    filter.saveExtraState (tree);

    // The filter envelope has no child of its own; its settings are stored through the voice
    // parameters that alias them.
    for (int i = 0; i < getNumParams(); ++i)
        getParam (i)->saveState (tree);

    for (int i = 0; i < 3; ++i)
    {
        auto child = tree.getOrCreateChildWithName ("waveType" + juce::String (i), nullptr);
        oscillators[i].saveState (child);
    }
}

void FervSynthVoice::loadState (juce::ValueTree tree)
{
    volumeEnvelope.loadParams (tree.getChildWithName ("volEnv"));
    filter.loadExtraState (tree);

    // Set again after loading, so that the loaded state cannot leave either envelope with the
    // other one's sustain unit.
    filterEnvelope.setSustainInDb (false);
    volumeEnvelope.setSustainInDb (true);

    for (int i = 0; i < 3; ++i)
    {
        const auto child = tree.getChildWithName ("waveType" + juce::String (i));
        // A state without this child leaves the oscillator's wave as it is.
        if (child.isValid())
            oscillators[i].loadState (child);
    }

    clearModulations();

    // Aims each ramp at the value it has now, which stops any pitch movement still under way.
    for (auto& osc : oscillators)
        osc.setFrequencyRampTarget (osc.getFrequencyMultiplier());

    auto* sustain = getParam (sustainParam);
    sustain->setRange (-120.0f, 0.0f);
    sustain->setUnits ("dB");
    sustain->setSkewForCentre (-36.0f);

    for (int i = oscPitchParam; i < oscPitchParam + 3; ++i)
    {
        auto* pitch = getParam (i);
        pitch->setBeatQuantisation (0);
        // This is a reference to the range in force, so the value is clamped with it before
        // setRange puts -36..36 in its place. With a range that ends at 36, a stored 40 becomes
        // 36.
        const auto& range = pitch->getCurrentRange();
        pitch->setPlainValue (juce::jlimit (range.start, range.end, pitch->getPlainValue()));
        pitch->setRange (-36.0f, 36.0f);
    }
}
