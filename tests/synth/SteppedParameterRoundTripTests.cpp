// Whole-number and stepped parameters on skewed ranges: every step set as a plain value (as a
// control does) or through the host's normalised value comes back as the same step, for every
// such parameter of the synth and of each built-in effect.

#include "synth/FervorSynthAP.h"

#include "core/processor/InternalPlugin.h"
#include "effects/EffectTable.h"
#include "../support/ProcessorWaits.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>
#include <vector>

namespace
{
bool isSteppedAndSkewed (const MidiParam& p)
{
    const auto* vo = p.getValueObject();
    const auto& range = p.getNormalisableRange();
    return vo != nullptr && (vo->isIntegerOnly() || range.interval > 0.0f) && range.skew != 1.0f;
}

/** Every step of a parameter inside its current range (whole numbers, or the range's interval). */
std::vector<float> stepsOf (const MidiParam& p)
{
    const auto& range = p.getNormalisableRange();
    const auto step = range.interval > 0.0f ? range.interval : 1.0f;
    const auto low = std::ceil (p.getCurrentRangeStart() / step) * step;
    const auto high = p.getCurrentRangeEnd();

    std::vector<float> steps;

    for (int k = 0; low + (float) k * step <= high; ++k)
        steps.push_back (low + (float) k * step);

    return steps;
}

/** Checks every stepped, skewed parameter of the processor; returns how many it checked. */
int checkSteppedParameters (ObjectWithParamArray& processor, const juce::String& owner)
{
    std::set<const ParameterValueObject*> seen;
    int checked = 0;

    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* p = processor.getParam (i);

        if (p == nullptr || ! isSteppedAndSkewed (*p) || ! seen.insert (p->getValueObject()).second)
            continue;

        SCOPED_TRACE ((owner + " / " + p->getName (64)).toStdString());
        ++checked;

        for (auto step : stepsOf (*p))
        {
            p->setPlainValue (step == p->getCurrentRangeStart() ? p->getCurrentRangeEnd() : p->getCurrentRangeStart());
            p->setPlainValue (step);
            EXPECT_EQ (p->getPlainValue(), step) << "set as a plain value";

            const auto normalised = p->getValue();
            p->setPlainValue (step == p->getCurrentRangeStart() ? p->getCurrentRangeEnd() : p->getCurrentRangeStart());
            p->setValue (normalised);
            EXPECT_EQ (p->getPlainValue(), step) << "set by the host";
        }
    }

    return checked;
}
} // namespace

TEST (SteppedParameters, EveryStepOfTheSynthAndTheEffectsSurvivesTheSkewedRoundTrip)
{
    int checked = 0;

    {
        FervorSynthAP synth;
        synth.loadDefaultPreset = false;
        checked += checkSteppedParameters (synth, synth.getName());
        EXPECT_TRUE (fervor::test::waitUntilIdle (synth));
    }

    for (const auto* entry = EffectTable::begin(); entry != EffectTable::end(); ++entry)
    {
        auto effect = entry->make();
        checked += checkSteppedParameters (*effect, entry->name);
        EXPECT_TRUE (fervor::test::waitUntilIdle (*effect));
    }

    EXPECT_GT (checked, 0) << "the bit crusher's rate reduction at least is stepped and skewed";
}
