/*
 * Turns seven parameters into settings for one WaveGenerator and renders its output block by
 * block. Changed parameter values are forwarded by applyParametersToGenerator, while "Amp" is read
 * by renderBlock and applied as a gain afterwards. The frequency takes its own path:
 * getFrequencyHz interprets the value by its units, and updateFrequency converts it to a phase
 * step for the current sample rate. renderBlock refreshes that step before it looks at the
 * transport, because syncToSongPosition computes the phase from it. process then copies the work
 * buffer over the incoming audio.
 */
#include "synth/lfo/WaveGenProcessor.h"

#include "core/MySharedData.h"

namespace
{
    MidiParam* makeParam (const juce::String& name)
    {
        return new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    }
}

WaveGenProcessor::WaveGenProcessor() : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    // A newly allocated juce::AudioBuffer has unspecified contents, so it is cleared before an
    // owner can read it.
    workBuffer.clear();
    typeId = 9;
    enabledParam.getValueObject()->setValue (1.0f);
    loadDefaultPreset = false;

    // The parameters are looked up by ParamIndex, so they must be added in the order of that enum.
    auto* freq = addParam (makeParam ("Freq"));
    freq->setRange (0.1f, 10.0f);
    freq->setUnits ("Hz");
    freq->setSkew (0.5f);
    freq->setDefaultValue (0.5f, true);
    freq->setPlainValue (1.0f);

    // Measures: 1/64 to 2, with half a measure in the middle of the control.
    juce::NormalisableRange<float> measures (1.0f / 64.0f, 2.0f);
    // JUCE raises the proportion of the range to the power of the skew. Half a measure lies (0.5 -
    // 1/64) / (2 - 1/64) = 0.24409449 of the way up, and this skew, about 0.49, maps that to 0.5.
    measures.skew = std::log (0.5f) / std::log (0.24409449f);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures);

    auto* amp = addParam (makeParam ("Amp"));
    amp->setRange (0.0f, 100.0f);
    amp->setUnits ("%");
    amp->setDefaultValue (1.0f, true);
    amp->setPlainValue (100.0f);

    auto* warp = addParam (makeParam ("Warp"));
    warp->setDisplayName ("Skew");
    warp->setRange (-100.0f, 100.0f);
    warp->setUnits ("%");
    warp->setDefaultValue (0.5f, true);
    warp->setPlainValue (0.0f);

    auto* phase = addParam (makeParam ("Phase"));
    phase->setRange (-180.0f, 180.0f);
    phase->setUnits (juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")));
    phase->setDefaultValue (0.5f, true);
    phase->setPlainValue (0.0f);

    phase->getValueObject()->setIntegerOnly (true);

    auto* tone = addParam (makeParam ("Tone"));
    tone->setRange (0.0f, 24.0f);
    tone->getValueObject()->setIntegerOnly (true);
    tone->setDefaultValue (0.0f, true);

    auto* toneDepth = addParam (makeParam ("Tone Depth"));
    toneDepth->setRange (4.0f, 128.0f);
    toneDepth->getValueObject()->setIntegerOnly (true);
    toneDepth->setSkew (0.5f);
    toneDepth->setDefaultValue (0.5f, true);

    auto* pitchOffset = addParam (makeParam ("Pitch Offset"));
    pitchOffset->setRange (-24.0f, 24.0f);
    pitchOffset->getValueObject()->setIntegerOnly (true);
    pitchOffset->setUnits ("semis");
    pitchOffset->setDefaultValue (0.5f, true);
    pitchOffset->setPlainValue (0.0f);

    generator.setWaveType (WaveGenerator::sine);
    generator.setMode (WaveGenerator::bandLimited);
    // All entries of applied are still NaN here, so every parameter counts as changed. A tone of 0
    // on this first look leaves hard sync untouched.
    applyParametersToGenerator();

    registerParameters();
}

WaveGenProcessor::~WaveGenProcessor()
{
    shutDownThreads();
}

void WaveGenProcessor::prepare (double sampleRate, int blockSize)
{
    if (workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, juce::jmax (1, blockSize));

    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    generator.prepare (sampleRate, juce::jmax (1, blockSize));
    // NaN compares unequal to everything, so the next applyParametersToGenerator hands over all
    // values again, even those that did not change.
    std::fill (std::begin (applied), std::end (applied), NAN);
    updateFrequency();
}

double WaveGenProcessor::getFrequencyHz() const
{
    auto* freq = getParam (freqParam);
    const auto value = (double) freq->getPlainValue();
    const auto units = freq->getUnits();

    const auto measuresToHz = [this] (double measures)
    {
        const auto& transport = shared->getPlayHead();
        // At 120 bpm with a numerator of 4, one measure gives 120 / (4 * 60) = 0.5 Hz and half a
        // measure 1 Hz. The floor of 1/256 keeps a zero length from dividing by zero.
        return transport.getBpm() / (transport.getNumerator() * 60.0) / juce::jmax (1.0 / 256.0, measures);
    };

    if (units == "meas")
        return measuresToHz (value);

    if (units == "Hz")
        return value;

    if (units == "semis")
    {
        const auto& range = freq->getCurrentRange();
        // A range that starts at or below 0 and ends at 24 or lower is read as an offset from note
        // 60; other ranges hold the note number itself. An offset of 9 becomes note 69, which is
        // 440 Hz. The fraction is cut off, so the pitch moves in whole semitones.
        const auto note = (range.start <= 0.0f && range.end <= 24.0f) ? value + 60.0 : value;
        return 440.0 * std::pow (2.0, (std::trunc (note) - 69.0) / 12.0);
    }

    // Units this processor never gives "Freq" fall back to half a measure.
    return measuresToHz (0.5);
}

void WaveGenProcessor::updateFrequency()
{
    const auto sampleRate = getSampleRate();

    if (sampleRate <= 0.0 || getCurrentPlayHead() == nullptr)
        return;

    auto* freq = getParam (freqParam);
    const auto units = freq->getUnits();

    // Units that getFrequencyHz has no branch for are replaced by measures, with the control at
    // its middle, before the frequency is read.
    if (units != "meas" && units != "Hz" && units != "semis")
    {
        freq->setUnits ("meas");
        freq->setNormalisedValue (0.5f, false, 0.0);
    }

    const auto f = getFrequencyHz();

    // jlimit would let NaN through, so the generator keeps its last frequency instead.
    if (std::isnan (f))
        return;

    // The generator takes radians per sample: 1 Hz at 48000 Hz is 2 pi / 48000, about 0.00013.
    const auto base = juce::jlimit (0.001, 20000.0, f) / sampleRate * juce::MathConstants<double>::twoPi;
    generator.setFrequency ((float) base);
}

void WaveGenProcessor::renderBlock (int numSamples)
{
    updateFrequency();

    const auto position = shared->getPlayHead().getPositionInfo();
    const auto tempo = position.getBpm();

    if (! tempo.hasValue() || *tempo != lastTempo)
    {
        updateFrequency();
        lastTempo = tempo.hasValue() ? *tempo : 120.0;
    }

    // Only the change from stopped to playing aligns the phase. While the transport runs on, the
    // generator runs freely, so a jump in the song position does not move it.
    if (position.getIsPlaying() != playing)
    {
        if (position.getIsPlaying())
            syncToSongPosition (position);

        playing = position.getIsPlaying();
    }

    // The last argument avoids reallocating, so a shorter block reuses the memory already held.
    if (workBuffer.getNumSamples() != numSamples)
        workBuffer.setSize (2, numSamples, true, true, true);

    workBuffer.clear();
    generator.render (workBuffer, numSamples);

    auto* amp = getParam (ampParam);
    // In percent the normalised value is the gain itself, so 50 % gives 0.5. In decibels the plain
    // value is converted, -6 dB giving about 0.5, and anything at or below -100 dB is silence.
    float amplitude = amp->getNormalisedValue();

    if (amp->getValueObject() == nullptr)
        amplitude = 1.0f;
    else if (amp->getUnits() == "dB")
        amplitude = amp->getPlainValue() > -100.0f ? juce::Decibels::decibelsToGain (amp->getPlainValue(), -1000.0f) : 0.0f;

    amplitude = juce::jlimit (0.0f, 1.0f, amplitude);
    // The ramp starts from the gain the last block ended on, so a changed "Amp" causes no step.
    // lastAmplitude begins at 0, which makes the first block fade in.
    workBuffer.applyGainRamp (0, numSamples, lastAmplitude, amplitude);
    lastAmplitude = amplitude;
}

void WaveGenProcessor::syncToSongPosition (const juce::AudioPlayHead::PositionInfo& position)
{
    if (getParam (freqParam)->getUnits() != "meas")
        return;

    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto signature = position.getTimeSignature();
    const auto numerator = signature.hasValue() ? signature->numerator : 2;
    const auto beatsPerBar = (double) juce::jlimit (2, 20, numerator);
    const auto ppq = position.getPpqPosition().orFallback (0.0);
    const auto tempo = position.getBpm().orFallback (120.0);

    // x is the fraction of the bar already played: with 4 beats per bar, position 5 is one beat
    // into the second bar and gives 0.25.
    auto x = std::fmod (ppq, beatsPerBar) / beatsPerBar;

    // fmod keeps the sign of its first operand, so a negative position, as in a pre-roll, ends up
    // here and counts as the start of the bar.
    if (x < 0.0 || x >= 1.0 || tempo == 0.0)
        x = 0.0;

    const auto samplesPerBar = getSampleRate() * numerator * 60.0 / (tempo != 0.0 ? tempo : 120.0);
    // The phase reached after the part of the bar already played, plus the phase offset. At 48000
    // Hz, 120 bpm and 4 beats a bar lasts 96000 samples, so an x of 0.25 stands for 24000 steps of
    // the increment.
    const auto target = std::fmod (samplesPerBar * x * generator.getIncrement() + generator.getPhaseOffsetTarget(), twoPi);

    auto distance = target - std::fmod ((double) generator.getPhase(), twoPi);

    // The generator is only moved forward, so a target behind the current phase is reached through
    // the next cycle: from 2 to 1 radian the distance is 2 pi - 1.
    if (distance < 0.0)
        distance += twoPi;

    const auto masterIncrement = (double) generator.getMasterIncrement();

    // A zero increment would divide by zero, and the cap bounds how far one call advances.
    if (masterIncrement > 0.0)
        generator.advance ((int) juce::jmin (distance / masterIncrement, 15000.0));
}

void WaveGenProcessor::configureAsCarrier()
{
    generator.setMode (WaveGenerator::bandLimited);

    auto* freq = getParam (freqParam);
    freq->setPitchQuantisation (4095);
    freq->setSkew (1.0f);

    auto* amp = getParam (ampParam);
    // These units send renderBlock down its decibel branch. The bottom of the range, -80 dB, is
    // still a gain of 0.0001 and not silence.
    amp->setUnits ("dB");
    amp->getValueObject()->setFullAndCurrentRange (-80.0f, 0.0f);
    amp->setRange (-80.0f, 0.0f);
    amp->setPlainValue (0.0f);
    amp->setSkew (1.0f);

    updateFrequency();
}

void WaveGenProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();

    if (workBuffer.getNumSamples() < n)
        workBuffer.setSize (2, n, true, true, true);

    renderBlock (n);

    // The rendered signal replaces the input. Channels beyond the second keep what they held.
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        buffer.copyFrom (ch, 0, workBuffer, ch, 0, n);
}

void WaveGenProcessor::saveExtraState (juce::ValueTree state)
{
    auto child = state.getOrCreateChildWithName ("WaveGenProcessor", nullptr);
    generator.saveState (child);
}

void WaveGenProcessor::loadExtraState (juce::ValueTree state)
{
    // State without this child leaves the generator as it is; listeners are told in both cases.
    const auto child = state.getChildWithName ("WaveGenProcessor");

    if (child.isValid())
        generator.loadState (child);

    sendChangeMessage();
}

void WaveGenProcessor::updateParameters()
{
    if (getCurrentPlayHead() != nullptr)
        applyParametersToGenerator();
}

// Compares each parameter with the value last handed over and forwards only differences, which
// makes it cheap to call for every block. "Amp" passes through the comparison but has no case,
// since renderBlock reads it directly.
void WaveGenProcessor::applyParametersToGenerator()
{
    bool frequencyChanged = false;

    for (int index = freqParam; index <= pitchOffsetParam; ++index)
    {
        const auto plain = getParam (index)->getPlainValue();

        if (plain == applied[index])
            continue;

        const bool firstLook = std::isnan (applied[index]);
        applied[index] = plain;

        switch (index)
        {
            case freqParam:        frequencyChanged = true; break;
            // Percent becomes -1 to 1 here, and degrees become radians in the next case, so 90
            // degrees is pi / 2.
            case warpParam:        generator.setWarp (plain / 100.0f); break;
            case phaseParam:       generator.setPhaseOffsetTarget (plain / 180.0f * juce::MathConstants<float>::pi); break;
            case toneParam:
                // A tone offset syncs the generator to its master; the untouched default does not.
                if (! firstLook || plain != 0.0f)
                    generator.setHardSync (true);

                generator.setToneOffset (plain);
                frequencyChanged = true;
                break;
            case toneDepthParam:   generator.setOvertoneDepth (plain); break;
            case pitchOffsetParam: generator.setMasterPitchOffset (plain); break;
            default: break;
        }
    }

    // Done once after the loop, so that a change of both "Freq" and "Tone" costs one update and
    // the new tone offset is already in place.
    if (frequencyChanged)
        updateFrequency();
}

void WaveGenProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    InternalPlugin::parameterValueChanged (parameterIndex, newValue);
    notifyEditors();
}
