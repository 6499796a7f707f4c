#include "params/MidiParam.h"
#include "core/MySharedData.h"

#include <cmath>

// Modulation: the value object holds clamp (base + offset) while a modulation runs; controls, the
// host and MIDI move the base. The offset ramps linearly over 50 ms to each new target and is
// advanced once per audio block. Everything here runs on the audio thread (and, for ending the
// modulation before a state is saved, wherever the state is saved) without allocating or locking.

double MidiParam::getProcessSampleRate() const
{
    if (const auto own = processSampleRate.load(); own > 0.0)
        return own;

    return sharedData != nullptr ? sharedData->getSampleRate() : 0.0;
}

void MidiParam::writeModulatedValue (float normalised)
{
    if (auto* vo = valueObject.get())
        vo->setValue (plainFromNormalised (normalised));
}

void MidiParam::applyModulation (float sourceValue)
{
    if (! (sourceValue >= 0.0001f))
        sourceValue = 0.0f;   // tiny, negative and not-a-number sources give no offset

    modulationEnding = false;
    const auto target = sourceValue * modulationDepth.load();

    if (isModulated())
    {
        const auto sampleRate = getProcessSampleRate();
        modulationOffset.reset (sampleRate > 0.0 ? (int) std::floor (sampleRate * modulationRampSeconds) : 0);
        modulationOffset.setTargetValue (target);
    }
    else
    {
        modulationBase.store (isAutomationRunning() ? automatorBaseValue() : getNormalisedValue());
        modulationOffset.setCurrentAndTargetValue (target);
    }

    writeModulatedValue (modulationBase.load() + modulationOffset.getCurrentValue());
    signalChange();
}

void MidiParam::advanceModulation (int numSamples) noexcept
{
    if (modulationRampOutRequested.exchange (false))
        endModulation (true);

    if (! isModulated() && ! modulationOffset.isSmoothing())
        return;

    modulationOffset.skip (numSamples);

    const auto base = modulationBase.load();

    if (base == -1.0f)
        return;

    writeModulatedValue (base + modulationOffset.getCurrentValue());

    if (modulationEnding && ! modulationOffset.isSmoothing())
    {
        modulationBase.store (-1.0f);
        modulationEnding = false;
    }
}

void MidiParam::endModulation (bool rampOut)
{
    const auto base = modulationBase.load();

    if (base == -1.0f)
        return;

    writeModulatedValue (base);
    modulationEnding = true;

    if (rampOut)
    {
        modulationOffset.setTargetValue (0.0f);
    }
    else
    {
        modulationBase.store (-1.0f);
        modulationOffset.setCurrentAndTargetValue (0.0f);
        modulationEnding = false;
    }

    signalChange();
}

void MidiParam::clearModulation()
{
    endModulation (false);
    modulationDepth.store (0.0f);
    signalChange();
}

void MidiParam::updateModulationBase (float v) noexcept
{
    auto base = modulationBase.load();

    while (base != -1.0f && ! modulationBase.compare_exchange_weak (base, v)) {}
}
