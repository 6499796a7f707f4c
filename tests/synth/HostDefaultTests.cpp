// Every parameter of the synth and of every built-in effect has one default: a host's "reset to
// default", a control's reset and a state that holds no value for the parameter all land on the
// same plain value, skewed ranges included.

#include "effects/EffectTable.h"
#include "support/ProcessorWaits.h"
#include "synth/FervorSynthAP.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>

namespace
{
struct DefaultPaths
{
    float host, reset, fromState;
};

/** Moves the parameter away from its default, then applies the default by one path. */
float plainAfter (MidiParam& p, const std::function<void()>& applyDefault)
{
    p.setNormalisedValue (p.getDefaultPosition() < 0.5f ? 0.9f : 0.1f, false, 0.0);
    applyDefault();
    return p.getPlainValue();
}

DefaultPaths defaultPathsOf (MidiParam& p)
{
    DefaultPaths d {};
    d.host = plainAfter (p, [&] { p.setValue (p.getDefaultValue()); });
    d.reset = plainAfter (p, [&] { p.setNormalisedValue (p.getDefaultPosition(), true, 0.0); });
    d.fromState = p.isMetaParameter() ? d.reset : plainAfter (p, [&] { p.loadState (juce::ValueTree ("state")); });
    return d;
}

/** Checks every parameter of the processor; returns the host-default plain value of each by name. */
std::map<juce::String, float> checkEveryParameter (InternalPlugin& processor)
{
    std::map<juce::String, float> hostDefaults;

    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* p = processor.getParam (i);

        if (p == nullptr || p->getValueObject() == nullptr)
            continue;

        const auto& range = p->getNormalisableRange();
        const auto tolerance = 1.0e-4f * std::abs (range.end - range.start) + 1.0e-5f;
        SCOPED_TRACE ((processor.getName() + " / " + juce::String (i) + " " + p->getName (64)).toStdString());

        const auto d = defaultPathsOf (*p);
        EXPECT_GE (p->getDefaultValue(), 0.0f);
        EXPECT_LE (p->getDefaultValue(), 1.0f);
        EXPECT_NEAR (d.host, d.reset, tolerance) << "the host's default against a control's reset";
        EXPECT_NEAR (d.fromState, d.reset, tolerance) << "a state without the value against a control's reset";

        hostDefaults.emplace (p->getName (64), d.host);
    }

    return hostDefaults;
}

struct KnownDefault
{
    const char* processor;
    const char* parameter;
    float plain, tolerance;
};

// Defaults on skewed ranges that a host once read as other values (+16 dB gains, a 1 ms attack).
const KnownDefault knownDefaults[] = {
    { "Gain",         "Gain",     0.0f,   0.05f },
    { "Overdrive 5",  "Pre Gain", 0.0f,   0.05f },
    { "Vaultsong",    "Out",      0.0f,   0.05f },
    { "BitCrusher",   "Noise",   -50.0f,  0.05f },
    { "Delay",        "Wet",     -24.0f,  0.05f },
    { "Fervor Synth", "Volume",   2.9f,   0.1f },
};
} // namespace

TEST (HostDefaults, EveryParameterOfTheSynthAndTheEffectsHasOneDefaultOnEveryPath)
{
    std::map<juce::String, std::map<juce::String, float>> hostDefaults;

    {
        FervorSynthAP synth;
        synth.loadDefaultPreset = false;
        hostDefaults[synth.getName()] = checkEveryParameter (synth);
        EXPECT_TRUE (fervor::test::waitUntilIdle (synth));
    }

    for (const auto* entry = EffectTable::begin(); entry != EffectTable::end(); ++entry)
    {
        auto effect = entry->make();
        effect->registerParameters();
        hostDefaults[effect->getName()] = checkEveryParameter (*effect);
        EXPECT_TRUE (fervor::test::waitUntilIdle (*effect));
    }

    for (const auto& known : knownDefaults)
    {
        SCOPED_TRACE (juce::String (known.processor) + " / " + known.parameter);
        const auto& ofProcessor = hostDefaults[known.processor];
        const auto found = ofProcessor.find (known.parameter);
        ASSERT_NE (found, ofProcessor.end());
        EXPECT_NEAR (found->second, known.plain, known.tolerance);
    }
}
