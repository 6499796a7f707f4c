// States saved by an earlier build load to the same values, in the same host parameter order: the
// synth's default patch and a changed patch, and changed patches of a few effects. The fixtures
// hold each processor's state chunk and, per host parameter in host order, its name and value.
// Set FERVOR_WRITE_STATES=1 to record the fixtures again, on purpose only.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
using fervor::test::engine::Processor;

struct SavedCase
{
    const char* file;
    const char* processor;   // "Fervor Synth" or a built-in effect's name
    bool changed;            // every host parameter moved away from its default before saving
};

const SavedCase savedCases[] = {
    { "synth_default",         "Fervor Synth",  false },
    { "synth_changed",         "Fervor Synth",  true },
    { "chorus_changed",        "Chorus",        true },
    { "delay_changed",         "Delay",         true },
    { "reverb_changed",        "Reverb",        true },
    { "parametric_eq_changed", "Parametric EQ", true },
    { "compressor_changed",    "Compressor",    true },
};

juce::File fixture (const SavedCase& c, const char* extension)
{
    return juce::File (FERVOR_TEST_FIXTURES).getChildFile ("states").getChildFile (juce::String (c.file) + extension);
}

/** Host order: one line per host parameter, "<index>\t<name>\t<normalised value>". */
juce::String describeHostValues (juce::AudioProcessor& p)
{
    juce::String text;
    const auto& params = p.getParameters();

    for (int i = 0; i < params.size(); ++i)
        text << i << "\t" << params[i]->getName (64) << "\t" << juce::String (params[i]->getValue(), 6) << "\n";

    return text;
}

/** Moves every host parameter to a value of its own, away from its default, as a host does. */
void changeEveryHostParameter (juce::AudioProcessor& p)
{
    const auto& params = p.getParameters();

    for (int i = 0; i < params.size(); ++i)
    {
        auto* param = params[i];
        auto value = std::fmod (0.137f + 0.291f * (float) i, 1.0f);

        if (std::abs (value - param->getDefaultValue()) < 0.05f)
            value = std::fmod (value + 0.5f, 1.0f);

        param->beginChangeGesture();
        param->setValueNotifyingHost (value);
        param->endChangeGesture();
    }
}

void record (const SavedCase& c)
{
    auto p = Processor::make (c.processor, 48000.0);
    ASSERT_NE (p.get(), nullptr) << c.processor;

    if (c.changed)
        changeEveryHostParameter (p->get());

    p->renderSilence (4);   // the values reach the DSP as in a session

    juce::MemoryBlock chunk;
    p->get().getStateInformation (chunk);
    fixture (c, ".state").getParentDirectory().createDirectory();
    ASSERT_TRUE (fixture (c, ".state").replaceWithData (chunk.getData(), chunk.getSize()));
    ASSERT_TRUE (fixture (c, ".values").replaceWithText (describeHostValues (p->get())));
}
} // namespace

TEST (SavedStates, LoadToTheSameValuesInTheSameHostOrder)
{
    for (const auto& c : savedCases)
    {
        SCOPED_TRACE (c.file);

        if (std::getenv ("FERVOR_WRITE_STATES") != nullptr)
        {
            record (c);
            continue;
        }

        juce::MemoryBlock chunk;
        ASSERT_TRUE (fixture (c, ".state").loadFileAsData (chunk)) << "missing fixture " << c.file;
        juce::StringArray expected;
        expected.addLines (fixture (c, ".values").loadFileAsString());
        expected.removeEmptyStrings();

        auto p = Processor::make (c.processor, 48000.0);
        ASSERT_NE (p.get(), nullptr) << c.processor;
        p->get().setStateInformation (chunk.getData(), (int) chunk.getSize());

        const auto& params = p->get().getParameters();
        ASSERT_EQ (params.size(), expected.size()) << "host parameter count";

        for (int i = 0; i < params.size(); ++i)
        {
            const auto fields = juce::StringArray::fromTokens (expected[i], "\t", {});
            ASSERT_EQ (fields.size(), 3) << expected[i];
            EXPECT_EQ (params[i]->getName (64), fields[1]) << "host index " << i;
            EXPECT_NEAR (params[i]->getValue(), fields[2].getFloatValue(), 2.0e-6f)
                << "host index " << i << " " << fields[1];
        }

        p->renderSilence (2);   // a loaded state renders
    }
}
