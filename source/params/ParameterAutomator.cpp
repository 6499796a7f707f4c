/*
 * Moves a target parameter with a sine oscillator, writing one value per block: the waveform
 * scaled by the depth and centred on the base value. Changes to rate, skew and phase arrive
 * through the listener callback and are turned into an atomic increment, a warp amount and a phase
 * target. The depth and the base value have no such step, since process reads them afresh in each
 * block. A tempo change is noticed in process, which then has updateRate work out the increment
 * again.
 */
#include "params/ParameterAutomator.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"
#include "synth/dsp/StateReading.h"

#include <cmath>

namespace
{
ParameterValueObject::Ptr makeValueObject (float value, float start, float end, const juce::String& units)
{
    ParameterValueObject::Ptr vo = new ParameterValueObject();
    vo->setFullAndCurrentRange (start, end);
    vo->setUnits (units);
    vo->setValue (value);
    return vo;
}

} // namespace

//==============================================================================
double ParameterAutomator::sampleRateOfTarget() const
{
    // A target's own rate is used even when it is 0; the shared rate counts only when there is no
    // target.
    if (target != nullptr)
        return target->getProcessSampleRate();

    return sharedData != nullptr ? sharedData->getSampleRate() : 0.0;
}

ParameterAutomator::ParameterAutomator (MidiParam* targetParam)
    : sharedData (getSharedData()),
      target (targetParam)
{
    oscillator.setWaveType (WaveGenerator::sine);

    if (const auto rate = sampleRateOfTarget(); rate > 0.0)
        oscillator.setSampleRate (rate);

    if (target != nullptr)
    {
        const auto& range = target->getNormalisableRange();
        // Clamped first because the conversion expects a value inside the range. A range whose
        // start equals its end divides 0 by 0, and the resulting NaN is replaced by 0.5 below.
        const auto base = range.convertTo0to1 (juce::jlimit (range.start, range.end, target->getPlainValue()));
        baseValue.store (std::isfinite (base) ? juce::jlimit (0.0f, 1.0f, base) : 0.5f);
    }

    depth = makeValueObject (50.0f, 0.0f, 100.0f, "%");

    // Rate: measures per cycle. The unquantised block reads "Hz" but counts measures as well.
    rate = new ParameterValueObject();
    rate->setValue (1.0f);
    rate->setCurrentRange (0.1f, 10.0f);
    rate->setUnits ("Hz");
    juce::NormalisableRange<float> beatRange (1.0f / 64.0f, 4.0f);
    // NormalisableRange raises the proportion to the power of the skew. 0.5 lies at (0.5 - 1/64) /
    // (4 - 1/64) = 0.12156863 of the range, and that to the power of about 0.329 is 0.5.
    beatRange.skew = std::log (0.5f) / std::log (0.12156863f);   // 0.5 measures at the centre of the travel
    rate->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, beatRange, false);
    // Needs the beat range set above, because this call switches to it and clamps the value into
    // it; 1 lies inside 1/64..4 and stays.
    rate->setBeatQuantisation (5);

    skew = makeValueObject (0.0f, -100.0f, 100.0f, "%");
    phase = makeValueObject (0.0f, -180.0f, 180.0f, juce::CharPointer_UTF8 ("\xc2\xb0"));

    // Registered last, so the initial values set above don't call back into an object still being
    // built.
    rate->addListener (this);
    skew->addListener (this);
    phase->addListener (this);
}

ParameterAutomator::~ParameterAutomator()
{
    // The value objects are reference counted and can outlive the automator, so they must not keep
    // a pointer to it.
    rate->removeListener (this);
    skew->removeListener (this);
    phase->removeListener (this);
    // Turns weak references to this object null before its members are destroyed.
    masterReference.clear();
}

//==============================================================================
void ParameterAutomator::setRunning (bool shouldRun)
{
    if (running.load() == shouldRun)
        return;

    running.store (shouldRun);

    if (shouldRun)
    {
        // The tempo is followed only in process, so it may have moved while the automation stood
        // still.
        updateRate();

        if (target != nullptr)
            target->noteAutomationStarted();
    }

    sendChangeMessage();
}

void ParameterAutomator::setBaseValue (float newBase) noexcept
{
    // juce::jlimit lets a NaN through, so one stored here would pass the clamp in process and
    // reach the target.
    if (! std::isfinite (newBase))
        return;

    if (baseValue.load() != newBase)
        baseValue.store (newBase);
}

void ParameterAutomator::updateRate()
{
    if (sharedData == nullptr)
        return;

    const auto sampleRate = (float) sampleRateOfTarget();
    if (sampleRate <= 0.0f)
        return;

    const auto& transport = sharedData->getPlayHead();
    auto bpm = transport.getBpm();
    auto numerator = transport.getNumerator();
    // A tempo or numerator of 0 counts as not set, and 120 bpm in 4 stands in; a numerator of 0
    // would otherwise be a divisor below.
    if (bpm == 0.0)
        bpm = 120.0;
    if (numerator == 0)
        numerator = 4;

    const float measuresPerCycle = rate->getValue();
    const float cyclesPerSecond = measuresPerCycle < shortestRate
                                      ? shortestRate
                                      : (float) (bpm / (numerator * 60.0) / (double) measuresPerCycle);

    // At 120 bpm, 4 beats to the measure and a rate of 1, 120 / 240 gives 0.5 cycles per second;
    // at 44100 Hz that is about 0.0000712 radians per sample.
    pendingIncrement.store ((1.0f / sampleRate) * cyclesPerSecond * 6.2831855f);
}

void ParameterAutomator::parameterValueObjectChanged (ParameterValueObject& changed)
{
    // The sender is told by its address. A skew of 50 becomes a warp of 0.5, a phase of 90 degrees
    // becomes half of pi.
    if (&changed == rate.get())
        updateRate();
    else if (&changed == skew.get())
        oscillator.setWarp (skew->getValue() / 100.0f);
    else if (&changed == phase.get())
        oscillator.setPhaseOffsetTarget (phase->getValue() / 180.0f * juce::MathConstants<float>::pi);
}

//==============================================================================
void ParameterAutomator::process (int numSamples, juce::AudioPlayHead* playHead)
{
    if (target == nullptr || numSamples <= 0)
        return;

    double bpm = 120.0;
    if (playHead != nullptr)
        if (auto position = playHead->getPosition())
            if (auto hostBpm = position->getBpm())
                bpm = *hostBpm;

    if (bpm != lastBpm.load())
    {
        updateRate();   // reads the shared transport, which the top-level processor keeps
        lastBpm.store (bpm);
    }

    // Settings made on other threads take effect here, on the thread that moves the oscillator.
    if (const auto sampleRate = sampleRateOfTarget(); sampleRate > 0.0 && sampleRate != oscillator.getSampleRate())
        oscillator.setSampleRate (sampleRate);

    oscillator.setFrequency (pendingIncrement.load());
    oscillator.advance (numSamples);
    const float lfo = oscillator.waveformAt (oscillator.warpPhase (oscillator.getPhase()));

    // The wave spans -1..1, hence the factor 0.5: a depth of 50 around a base of 0.5 swings
    // between 0.25 and 0.75, and a depth of 100 covers 0..1.
    const float offset = depth->getValue() / 100.0f * lfo * 0.5f + baseValue.load();
    float t = juce::jlimit (0.0f, 1.0f, offset);

    // Applies the full range's skew as convertFrom0to1 does, since the target takes a plain
    // position in its current range: 0.25 with a skew of 0.5 becomes 0.0625. The test for s above
    // 0 also keeps 1 / s finite.
    const float s = target->getFullRange().skew;
    if (s != 1.0f && t != 0.0f && s > 0.0f)
        t = juce::jlimit (0.0f, 1.0f, std::pow (t, 1.0f / s));

    lastOutput.store (t);
    target->setValueInCurrentRange (t);
}

//==============================================================================
void ParameterAutomator::saveState (juce::ValueTree& tree)
{
    oscillator.saveState (tree);
    tree.setProperty ("baseValue", (double) baseValue.load(), nullptr);
    tree.setProperty ("enabled", target != nullptr && running.load(), nullptr);
    tree.setProperty ("phase", (double) phase->getValue(), nullptr);
    tree.setProperty ("skew", (double) skew->getValue(), nullptr);   // replaces the oscillator's warp
}

void ParameterAutomator::loadState (const juce::ValueTree& tree)
{
    using state_reading::readNumber;
    const bool enabled = state_reading::readBool (tree, "enabled", false);

    baseValue.store ((float) juce::jlimit (0.0, 1.0, readNumber (tree, "baseValue", 0.5)));
    phase->setValue ((float) juce::jlimit (-180.0, 180.0, readNumber (tree, "phase", 0.0)));
    skew->setValue ((float) juce::jlimit (-100.0, 100.0, readNumber (tree, "skew", 0.0)));

    oscillator.loadState (tree);

    setRunning (enabled);
    // setRunning returns early when the state is unchanged, so the increment is refreshed and the
    // change message sent here in either case.
    updateRate();

    // Set again after the oscillator's own loadState, so that the warp follows the percent value
    // whatever the oscillator read from the tree.
    oscillator.setWarp (skew->getValue() / 100.0f);
    sendChangeMessage();
}
