#include "effects/EffectParameters.h"

#include <cmath>

MidiParam* makeEffectParameter (const EffectParameterSpec& spec)
{
    auto* p = new MidiParam (spec.name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->setRange (spec.start, spec.end);

    if (spec.units != nullptr)
        p->setUnits (spec.units);

    if (! std::isnan (spec.skewCentre))
        p->setSkewForCentre (spec.skewCentre);

    if (! std::isnan (spec.plainValue))
        p->setPlainValue (spec.plainValue);

    if (! std::isnan (spec.normalisedValue))
        p->setNormalisedValue (spec.normalisedValue, false, 0.0);

    if (! std::isnan (spec.defaultNormalised))
        p->setDefaultValue (spec.defaultNormalised, true);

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
    return param.getValueObject() != nullptr && ! (param.getPlainValue() == 0.0f);
}

float decibelParameterGain (const MidiParam& param) noexcept
{
    if (param.getValueObject() == nullptr)
        return 1.0f;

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

        if (! stored.hasProperty (valueKey))
            continue;

        for (int j = 0; j < embedded.getNumParams(); ++j)
        {
            const auto* inner = embedded.getParam (j);

            if (inner == nullptr || inner->getValueObject() != param->getValueObject())
                continue;

            auto entry = embeddedState.getChildWithName (inner->getIdentifier());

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
