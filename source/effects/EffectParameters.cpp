/*
 * Builds effect parameters from table rows, adds aliases of existing ones, reads values with
 * fallbacks, and keeps nested states in step with their owner's. An alias and its source are
 * recognised by the value object they share, not by name. Saving relies on that: the embedded
 * processor's state is nested first, and then the owner's stored values overwrite the matching
 * entries.
 */
#include "effects/EffectParameters.h"

#include <cmath>

MidiParam* makeEffectParameter (const EffectParameterRow& row)
{
    auto* p = new MidiParam (row.name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setRange (row.start, row.end);

    if (row.units != nullptr)
        p->setUnits (row.units);

    // NaN marks an unset field because every real number, 0 included, is a valid setting. It never
    // compares equal, even to itself, hence isnan.
    if (! std::isnan (row.skewCentre))
        p->setSkewForCentre (row.skewCentre);

    if (! std::isnan (row.plainValue))
        p->setPlainValue (row.plainValue);

    if (! std::isnan (row.normalisedValue))
        p->setNormalisedValue (row.normalisedValue, false, 0.0);

    if (! std::isnan (row.defaultNormalised))
        p->setDefaultValue (row.defaultNormalised, true);

    return p;
}

MidiParam* addAliasParameter (ObjectWithParamArray& owner, MidiParam& source, const juce::String& displayName)
{
    auto* alias = owner.addParam (new MidiParam (source));

    if (displayName.isNotEmpty())
        alias->setDisplayName (displayName);

    return alias;
}

MidiParam* addRenamedAliasParameter (ObjectWithParamArray& owner, const juce::String& newName, MidiParam& source,
                                     const juce::String& displayName)
{
    auto* alias = owner.addParam (new MidiParam (newName, source));

    if (displayName.isNotEmpty())
        alias->setDisplayName (displayName);

    return alias;
}

bool isSwitchOn (const MidiParam& param) noexcept
{
    // Comparing NaN with 0 gives false, so the negated form counts it as on.
    return param.getValueObject() != nullptr && ! (param.getPlainValue() == 0.0f);
}

float plainValueOr (const MidiParam& param, float fallback) noexcept
{
    if (param.getValueObject() == nullptr)
        return fallback;

    const auto v = param.getPlainValue();
    return std::isnan (v) ? fallback : v;
}

float decibelParameterGain (const MidiParam& param) noexcept
{
    if (param.getValueObject() == nullptr)
        return 1.0f;

    // -6 dB gives about 0.5 and 0 dB gives 1, the same unity gain a missing value object yields
    // above.
    return juce::Decibels::decibelsToGain (param.getPlainValue(), -100.0f);
}

void copySharedValuesIntoNestedState (const ObjectWithParamArray& owner, const juce::ValueTree& ownerState,
                                      const ObjectWithParamArray& embedded, juce::ValueTree embeddedState)
{
    static const juce::Identifier valueKey ("value");

    if (! embeddedState.isValid())
        return;

    for (int i = 0; i < owner.getNumParams(); ++i)
    {
        const auto* param = owner.getParam (i);
        const auto stored = param != nullptr ? ownerState.getChildWithName (param->getIdentifier()) : juce::ValueTree();

        // Also skips a null parameter, since its empty tree has no properties; param can therefore
        // be used without a check below.
        if (! stored.hasProperty (valueKey))
            continue;

        // The search goes on after a match, because several embedded parameters may share one
        // value object.
        for (int j = 0; j < embedded.getNumParams(); ++j)
        {
            const auto* inner = embedded.getParam (j);

            if (inner == nullptr || inner->getValueObject() != param->getValueObject())
                continue;

            auto entry = embeddedState.getChildWithName (inner->getIdentifier());

            // Only entries that are already there are changed. The tree is a handle to shared
            // data, so the write reaches the owner's state.
            if (entry.hasProperty (valueKey))
                entry.setProperty (valueKey, stored.getProperty (valueKey), nullptr);
        }
    }
}

juce::ValueTree nestEmbeddedState (const ObjectWithParamArray& owner, juce::ValueTree ownerState, InternalPlugin& embedded)
{
    embedded.copyStateUnderLock (ownerState);
    auto nested = ownerState.getChildWithName (embedded.getStateType());
    copySharedValuesIntoNestedState (owner, ownerState, embedded, nested);
    return nested;
}
