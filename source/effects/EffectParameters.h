#pragma once

#include "core/processor/InternalPlugin.h"
#include "params/MidiParam.h"

#include <limits>

/** One row of an effect's parameter table: a new parameter made from its name with the range
    0..1, then shaped in the order every effect uses: range, units, skew, value, default. Fields
    left unset leave that step out. */
struct EffectParameterRow
{
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    const char* name;
    float start = 0.0f, end = 1.0f;
    const char* units = nullptr;
    float skewCentre = unset;          // setSkewForCentre
    float plainValue = unset;          // setPlainValue, in real units
    float normalisedValue = unset;     // setNormalisedValue, 0..1 (after a plain value, when both are set)
    float defaultNormalised = unset;   // default of the active range block, 0..1
};

/** A new parameter shaped by its table row; the caller adds it to its array. */
MidiParam* makeEffectParameter (const EffectParameterRow& row);

/** Appends an alias of the source (its identifier and name) to the processor's array, shown
    under a display name of its own when one is given. */
MidiParam* addAliasParameter (ObjectWithParamArray& owner, MidiParam& source, const juce::String& displayName = {});

/** Appends an alias of the source under a new name (its parameter ID and identifier), shown under
    the given display name, or under the source's when that is empty. */
MidiParam* addRenamedAliasParameter (ObjectWithParamArray& owner, const juce::String& newName, MidiParam& source,
                                     const juce::String& displayName = {});

/** Whether a switch parameter is on: its value is not 0 (a value that is not a number counts as
    on); a parameter without a value object is off. */
bool isSwitchOn (const MidiParam& param) noexcept;

/** A parameter's plain value, or the fallback when it has no value object or its value is not a
    number. */
float plainValueOr (const MidiParam& param, float fallback) noexcept;

/** The linear gain of a decibel parameter: 0 at -100 dB or below. */
float decibelParameterGain (const MidiParam& param) noexcept;

/** After an embedded processor's state was nested into its owner's state: the nested entries of
    the parameters the owner re-exposes get the values the owner stored for them. The owner's
    parameter stores its base value while it is modulated or automated, whereas the embedded
    processor's own parameter would store the moving value; this way a state saved while the
    sound moves loads back at the base values. */
void copySharedValuesIntoNestedState (const ObjectWithParamArray& owner, const juce::ValueTree& ownerState,
                                      const ObjectWithParamArray& embedded, juce::ValueTree embeddedState);

/** Nests an embedded processor's state into its owner's state (as its first child, the way
    InternalPlugin::copyStateUnderLock does) and copies the owner's stored values of shared
    parameters into it (copySharedValuesIntoNestedState); returns the nested tree. */
juce::ValueTree nestEmbeddedState (const ObjectWithParamArray& owner, juce::ValueTree ownerState, InternalPlugin& embedded);
