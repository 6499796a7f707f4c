#include "params/MidiParam.h"
#include "core/MySharedData.h"

#include <cmath>

// Modulation: the value object holds clamp (base + offset) while a modulation runs; controls, the
// host and MIDI move the base. The offset ramps linearly over 50 ms to each new target and is
// advanced once per audio block. The ramp belongs to the audio thread: other threads (a state save
// or load, a removed route) set the base and depth atomically and leave the rest to the audio
// thread through request flags. Nothing here allocates or locks.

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

void MidiParam::markModulationActive() noexcept
{
    if (activityFlags != nullptr)
        activityFlags->fetch_or (activityBit);
}

bool MidiParam::isModulationIdle() const noexcept
{
    return modulationBase.load() == -1.0f && ! modulationOffset.isSmoothing()
        && ! modulationResetRequested.load (std::memory_order_relaxed)
        && ! modulationRampOutRequested.load (std::memory_order_relaxed);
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
    markModulationActive();
    signalChange();
}

void MidiParam::advanceModulation (int numSamples) noexcept
{
    // What other threads asked for since the last block: a cleared modulation drops its ramp, a
    // saved one ramps out.
    // (A plain load first: the exchange locks the bus, and nearly every block has nothing asked.)
    if (modulationResetRequested.load (std::memory_order_relaxed) && modulationResetRequested.exchange (false))
    {
        modulationOffset.setCurrentAndTargetValue (0.0f);
        modulationEnding = false;
    }

    if (modulationRampOutRequested.load (std::memory_order_relaxed) && modulationRampOutRequested.exchange (false))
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
    // Any thread: the value goes back to its base at once; the ramp, which the audio thread owns,
    // is dropped there at its next block.
    if (const auto base = modulationBase.exchange (-1.0f); base != -1.0f)
        writeModulatedValue (base);

    modulationResetRequested.store (true);
    markModulationActive();
    modulationDepth.store (0.0f);
    signalChange();
}

void MidiParam::updateModulationBase (float v) noexcept
{
    auto base = modulationBase.load();

    while (base != -1.0f && ! modulationBase.compare_exchange_weak (base, v)) {}
}
