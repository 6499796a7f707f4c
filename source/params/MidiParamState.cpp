/*
 * Copies a parameter's settings into properties of a juce::ValueTree and back. saveToTree and
 * loadFromTree work on an entry named by the parameter's key; with saveMode 1 or 2 they pass that
 * entry to saveState or loadState, which open a second child of the same key inside it. Loading
 * depends on its order: modulation is cleared first, then ranges, quantisation and units are set,
 * then the automator, and the value last, because its destination depends on whether the automator
 * runs.
 */
#include "params/MidiParam.h"

#include <cmath>

// A parameter's entries in saved trees: the settings-file entry (inverted flag, MIDI map and, for
// parameters saved with the settings, the full state) and the full state that processor states and
// presets hold (current ranges of the three blocks, units, quantisation, value, automator).

namespace StateKeys
{
    // These strings are the stored format. Renaming one makes existing trees read as if the
    // property were absent: a range falls back to the full range, and a missing value resets the
    // parameter to its default position.
    static const juce::Identifier inverted ("inverted");
    static const juce::Identifier unquantisedMin ("UnQ_Prop_CurrentRange_min");
    static const juce::Identifier unquantisedMax ("UnQ_Prop_CurrentRange_max");
    static const juce::Identifier beatMin ("Beat_Prop_CurrentRange_min");
    static const juce::Identifier beatMax ("Beat_Prop_CurrentRange_max");
    static const juce::Identifier pitchMin ("Pitch_Prop_CurrentRange_min");
    static const juce::Identifier pitchMax ("Pitch_Prop_CurrentRange_max");
    static const juce::Identifier units ("units");
    static const juce::Identifier qIndex ("QIndex");
    static const juce::Identifier pitchMask ("pitch_QIndex");
    static const juce::Identifier value ("value");
    static const juce::Identifier automator ("Automator");
}

namespace
{
// A ValueTree is a handle to a shared node, so writes to the returned child land in the caller's
// tree. Reusing an existing child makes a repeated save overwrite the entry instead of adding a
// duplicate. The null undo manager keeps the change out of any undo history.
juce::ValueTree getOrAddChild (juce::ValueTree& parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }

    return child;
}

juce::Identifier stateKeyOf (const MidiParam& p)
{
    const auto id = p.getIdentifier();
    return id.isValid() && id.toString().isNotEmpty() ? id : juce::Identifier ("invalid");
}

// Lets a load on a juce::Thread stop early once that thread is told to exit. On the message thread
// getCurrentThread() returns null, so the load carries on.
bool currentThreadShouldExit()
{
    auto* t = juce::Thread::getCurrentThread();
    return t != nullptr && t->threadShouldExit();
}
} // namespace

void MidiParam::saveToTree (juce::ValueTree parent)
{
    auto child = getOrAddChild (parent, stateKeyOf (*this));
    child.setProperty (StateKeys::inverted, isInverted(), nullptr);

    if (saveMode == 1 || saveMode == 2)
        saveState (child);
}

void MidiParam::loadFromTree (juce::ValueTree parent)
{
    auto child = getOrAddChild (parent, stateKeyOf (*this));
    loadMap (child);
    setInverted ((bool) child.getProperty (StateKeys::inverted, false));

    if (saveMode == 1 || saveMode == 2)
        loadState (child);
}

void MidiParam::saveState (juce::ValueTree parent)
{
    // The modulation ramps out, on the audio thread that moves it (see advanceModulation).
    if (isModulated())
    {
        // The request is stored before the activity bit is raised, so code that reacts to the bit
        // finds the request already set.
        modulationRampOutRequested.store (true);
        markModulationActive();
    }

    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    const auto& ranges = vo->getRanges();
    const auto& unq = ranges.unquantised.currentRange;
    const auto& beat = ranges.beat.currentRange;
    const auto& pitch = ranges.pitch.currentRange;

    auto child = getOrAddChild (parent, stateKeyOf (*this));
    child.setProperty (StateKeys::unquantisedMin, (double) unq.start, nullptr);
    child.setProperty (StateKeys::unquantisedMax, (double) unq.end, nullptr);
    child.setProperty (StateKeys::beatMin, (double) beat.start, nullptr);
    child.setProperty (StateKeys::beatMax, (double) beat.end, nullptr);
    child.setProperty (StateKeys::pitchMin, (double) pitch.start, nullptr);
    child.setProperty (StateKeys::pitchMax, (double) pitch.end, nullptr);
    child.setProperty (StateKeys::units, vo->getUnits(), nullptr);
    child.setProperty (StateKeys::qIndex, vo->getBeatQuantisation(), nullptr);
    child.setProperty (StateKeys::pitchMask, vo->getPitchScaleMask(), nullptr);

    // The base is stored, not the modulated value.
    const bool automationRuns = isAutomationRunning();
    // Read once into a local, because the audio thread may set the base to -1 (no modulation)
    // between the test and the use. With a base of 0.4 and an offset of 0.2 the value object holds
    // the plain value for 0.6, but the one for 0.4 is stored.
    const auto modulatedBase = modulationBase.load();
    const auto storedValue = automationRuns ? automatorBaseValue()
                           : (modulatedBase != -1.0f ? plainFromNormalised (modulatedBase) : vo->getValue());
    child.setProperty (StateKeys::value, (double) storedValue, nullptr);

    // Uses the same reading of the running state as the stored value, so the two agree within one
    // save.
    if (automationRuns)
    {
        auto automatorChild = getOrAddChild (child, StateKeys::automator);
        saveAutomatorState (automatorChild);
    }
    else
    {
        // The entry may come from an earlier save. loadState takes the mere presence of this child
        // as a reason to load an automator, so an old one has to go.
        child.removeChild (child.getChildWithName (StateKeys::automator), nullptr);
    }
}

void MidiParam::loadState (juce::ValueTree parent)
{
    // Must precede the value write: while a base is set, advanceModulation keeps writing base plus
    // offset and would replace the loaded value. It also runs for meta parameters, which load
    // nothing further.
    clearModulation();

    if (isMetaParameter() || currentThreadShouldExit())
        return;

    if (auto* vo = valueObject.get())
        vo->noteStateLoad();

    auto child = getOrAddChild (parent, stateKeyOf (*this));

    // An entry that getOrAddChild has just created has no value, so a parameter absent from the
    // tree goes to its default position and its ranges stay as they are.
    if (! child.hasProperty (StateKeys::value))
    {
        setNormalisedValue (getDefaultPosition(), true, 0.0);
        stopAutomator();
        return;
    }

    setEnabled (true);

    if (currentThreadShouldExit())
        return;

    auto* vo = valueObject.get();

    if (vo == nullptr)
        return;

    using Mode = ParameterValueObject::RangeMode;

    // With saveMode 2 the stored ranges, quantisation and units are ignored; only the automator
    // and the value are restored.
    if (saveMode != 2)
    {
        auto readRange = [&child] (ParameterValueObject::RangeBlock& block,
                                   const juce::Identifier& minKey, const juce::Identifier& maxKey,
                                   bool clampToFull)
        {
            auto start = (float) (double) child.getProperty (minKey, (double) block.fullRange.start);
            auto end = (float) (double) child.getProperty (maxKey, (double) block.fullRange.end);

            if (! std::isfinite (start)) start = block.fullRange.start;
            if (! std::isfinite (end))   end = block.fullRange.end;

            // Each end is limited on one side only. With a full range of 0 to 1, a stored -0.5 to
            // 2 becomes 0 to 1, but 3 to 4 becomes 3 to 1, which the start-below-end test further
            // down catches.
            if (clampToFull)
            {
                start = juce::jmax (start, block.fullRange.start);
                end = juce::jmin (end, block.fullRange.end);
            }

            block.currentRange.start = start;
            block.currentRange.end = end;
        };

        vo->changeRanges ([&] (ParameterValueObject::Ranges& ranges)
                          {
                              readRange (ranges.unquantised, StateKeys::unquantisedMin, StateKeys::unquantisedMax, true);
                              readRange (ranges.beat, StateKeys::beatMin, StateKeys::beatMax, false);
                              readRange (ranges.pitch, StateKeys::pitchMin, StateKeys::pitchMax, false);
                          });

        auto q = (int) child.getProperty (StateKeys::qIndex, 0);
        const auto mask = (int) child.getProperty (StateKeys::pitchMask, 1);

        if (vo->getBlock (Mode::beat).hasRange)
        {
            // Percent and mix parameters load unquantised whatever was stored. The name match is
            // case-sensitive, and the units tested are those in force before the stored ones are
            // applied.
            if (vo->getUnits() == "%" || getName (1024).contains ("Mix"))
                q = 0;

            if (q != vo->getBeatQuantisation())
                setBeatQuantisation (q);
        }

        if (vo->getBlock (Mode::pitch).hasRange && mask != vo->getPitchScaleMask())
            setPitchQuantisation (mask);

        const auto units = child.getProperty (StateKeys::units, vo->getUnits()).toString();

        if (units != vo->getUnits())
            setUnits (units);

        // A stored current range that is empty or upside down is repaired from the full range
        // (the unquantised block itself as well, when another block is active).
        const auto& unq = vo->getBlock (Mode::unquantised).currentRange;

        if (! (unq.start < unq.end))
        {
            vo->changeRanges ([] (ParameterValueObject::Ranges& ranges)
                              {
                                  ranges.active().currentRange = ranges.active().fullRange;
                                  ranges.unquantised.currentRange = ranges.unquantised.fullRange;
                              });
        }
    }

    const auto automatorChild = child.getChildWithName (StateKeys::automator);

    if (automatorChild.isValid())
        loadAutomatorState (automatorChild);
    else
        stopAutomator();

    const auto v = (float) (double) child.getProperty (StateKeys::value);

    if (! std::isfinite (v))
        return;   // not a number: the parameter keeps the value it has

    // While the automator loaded above runs, the number belongs to its base, matching what
    // saveState stores in that case.
    if (isAutomationRunning())
        setAutomatorBaseValue (v);
    else
        vo->setValue (v);

    notifyHost();
    signalChange();
}
