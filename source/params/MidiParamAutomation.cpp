#include "params/MidiParam.h"

// The parameter's link to its automator (an LFO that moves it); the automator is created on the
// message thread on first request; the audio thread only reads the atomic pointer to it.

#include "params/ParameterAutomator.h"

void MidiParam::AutomatorDeleter::operator() (ParameterAutomator* a) const
{
    delete a;
}

ParameterAutomator* MidiParam::getAutomator()
{
    if (automatorOwner == nullptr)
    {
        automatorOwner.reset (new ParameterAutomator (this));
        automator.store (automatorOwner.get());
    }

    return automatorOwner.get();
}

bool MidiParam::isAutomationRunning() const noexcept
{
    auto* a = automator.load();
    return a != nullptr && a->isRunning();
}

float MidiParam::automatorBaseValue() const noexcept
{
    auto* a = automator.load();
    return a != nullptr ? a->getBaseValue() : 0.0f;
}

bool MidiParam::setAutomatorBaseValue (float v) noexcept
{
    auto* a = automator.load();

    if (a == nullptr)
        return false;

    a->setBaseValue (v);
    return true;
}

void MidiParam::stopAutomator()
{
    if (auto* a = automator.load())
        a->setRunning (false);
}

void MidiParam::destroyAutomator()
{
    automator.store (nullptr);
    automatorOwner.reset();
}

void MidiParam::saveAutomatorState (juce::ValueTree& child)
{
    if (auto* a = automator.load())
        a->saveState (child);
}

void MidiParam::loadAutomatorState (const juce::ValueTree& automatorChild)
{
    getAutomator()->loadState (automatorChild);
}
