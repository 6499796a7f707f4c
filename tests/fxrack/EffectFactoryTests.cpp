/*
 * Checks the effect factory from both sides against one hand-kept table. The first test walks the
 * table, makes each effect and compares its name, class and description with the engine's own
 * table and with the shared plug-in list. The second walks the engine's table and a wide range of
 * ids, and expects nothing from the factory for an id without a row. Together they tie the three
 * sources to each other, so an id added to or dropped from just one of them fails here.
 */
#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "effects/EffectTable.h"
#include "fxrack/EffectFactory.h"

#include "effects/AutoFilterProcessor.h"
#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/CompressorProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/DynFilterProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FFTProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/GraphicEQProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/MBandCompressorProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/ParametricEQProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VaultsongProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"

#include <algorithm>
#include <limits>

namespace
{
// Gives each effect class a plain function, so a row of the table can carry its class check as a
// pointer. A null processor yields false, as dynamic_cast passes null through.
template <typename Effect>
bool isA (const InternalPlugin* p) { return dynamic_cast<const Effect*> (p) != nullptr; }

// One expected effect. Rows are looked up by id, so their order does not matter, but an id must
// appear once.
struct FactoryEntry
{
    int typeId;
    const char* name;                        // the processor's own name
    // False does not mean the factory refuses the id: the effect must still be made, and only the
    // search of the shared list must come back empty.
    bool listed;                             // offered among the built-in descriptions
    bool (*hasClass) (const InternalPlugin*);
};

// Every id the factory makes a processor for. An effect that joins the build joins this table;
// every id not in it must yield nothing.
const FactoryEntry factoryTable[] = {
    { 1,  "Envelope Follower",    false, isA<EnvFollowerProcessor> },
    { 2,  "AutoFilter",           true,  isA<AutoFilterProcessor> },
    { 3,  "Multiband Compressor", false, isA<MBandCompressorProcessor> },
    { 4,  "Delay",                true,  isA<DelayProcessor> },
    { 5,  "MultiBand EQ",         true,  isA<MultiBandEQProcessor> },
    { 6,  "Parametric EQ",        false, isA<ParametricEQProcessor> },
    { 8,  "Flanger",              true,  isA<FlangerProcessor> },
    { 10, "Reverb",               true,  isA<ReverbProcessor> },
    { 11, "Glitch Machine",       true,  isA<GlitchProcessor> },
    { 12, "FFT Processor",        false, isA<FFTProcessor> },
    { 14, "Dynamic Filter",       false, isA<DynFilterProcessor> },
    { 15, "Chorus",               true,  isA<ChorusProcessor> },
    { 16, "Limiter",              true,  isA<LimiterProcessor> },
    { 17, "BitCrusher",           true,  isA<BitCrusherProcessor> },
    { 18, "Overdrive 5",          true,  isA<OverdriveProcessor> },
    { 20, "Skewbox",              true,  isA<SkewboxProcessor> },
    { 28, "Vocoder",              false, isA<Vocoder> },
    { 29, "Chance Gate",          false, isA<GaterProcessor> },
    { 32, "RingMod",              true,  isA<RingModProcessor> },
    { 34, "Tremolo",              true,  isA<TremoloProcessor> },
    { 35, "Vibrato",              true,  isA<VibratoProcessor> },
    { 36, "Vaultsong",            true,  isA<VaultsongProcessor> },
    { 37, "Compressor",           true,  isA<CompressorProcessor> },
    { 38, "Embertine",            true,  isA<EmbertineProcessor> },
    { 39, "Graphic Equalizer",    true,  isA<GraphicEQProcessor> },
    { 40, "Gain",                 true,  isA<GainProcessor> },
    { 49, "Stutter",              true,  isA<StutterProcessor> },
};

// Decides which ids the second test skips, so a row added above moves its id from "must yield
// nothing" to "must be made" without another edit.
bool inTable (int typeId)
{
    return std::any_of (std::begin (factoryTable), std::end (factoryTable),
                        [typeId] (const FactoryEntry& e) { return e.typeId == typeId; });
}
} // namespace

TEST (EffectFactory, EveryTableIdMakesItsEffectWithItsNameClassAndListedDescription)
{
    // Held for the whole loop, as the listed descriptions are read from this object's plug-in
    // list.
    auto shared = getSharedData();

    for (const auto& entry : factoryTable)
    {
        SCOPED_TRACE (entry.name);
        EXPECT_TRUE (isInternalEffectAvailable (entry.typeId));

        auto effect = createInternalEffect (entry.typeId);
        // Stops the test here, because the lines below dereference the effect.
        ASSERT_NE (effect, nullptr);
        EXPECT_EQ (effect->getName(), entry.name);
        EXPECT_TRUE (entry.hasClass (effect.get()));

        // The engine's own table names the effect as the effect names itself.
        const auto* tableEntry = EffectTable::find (entry.typeId);
        ASSERT_NE (tableEntry, nullptr);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ (tableEntry->name, entry.name);

        const auto description = effect->getPluginDescription();
        EXPECT_EQ (description.uniqueId, entry.typeId);
        EXPECT_EQ (description.category, "Native");
        EXPECT_EQ (description.pluginFormatName, "custom");
        // The parameters registered with the JUCE processor must match the effect's own count, so
        // one added but not registered shows up here.
        EXPECT_EQ (effect->getParameters().size(), effect->getNumParams());

        // A saved slot finds its effect again through the listed description's identifier.
        const auto listed = fervor::test::builtInDescription (*shared, entry.typeId);
        // A failed search returns a default description whose uniqueId is 0, and no row uses id 0,
        // so non-zero means found. Id 1 is expected to give 0, id 2 to give 2.
        EXPECT_EQ (listed.uniqueId != 0, entry.listed);

        if (entry.listed)
        {
            EXPECT_EQ (listed.name, entry.name);
            EXPECT_TRUE (listed.matchesIdentifierString (description.createIdentifierString()));
        }
    }
}

// The comparison in the first loop works as an exclusive or: an engine entry must either have a
// row here or be embedded only, and having both or neither fails.
TEST (EffectFactory, EveryOtherIdYieldsNothing)
{
    // The impulse tester lives only inside the convolution echo: the engine's table knows it,
    // the factory never makes it.
    for (const auto* e = EffectTable::begin(); e != EffectTable::end(); ++e)
        EXPECT_TRUE (inTable (e->typeId) != e->embeddedOnly) << "the engine's table has an effect this test does not know: " << e->typeId;

    // Pins the embedded case to id 33. It has no row, so the loop below also checks that the
    // factory refuses it.
    ASSERT_NE (EffectTable::find (33), nullptr);
    EXPECT_TRUE (EffectTable::find (33)->embeddedOnly);

    std::vector<int> ids { std::numeric_limits<int>::min(), -1000, 1000, 4096, std::numeric_limits<int>::max() };

    // Covers the gaps between rows, such as 7, 9 and 13, and the ids just below zero; the values
    // above add the far ends of int.
    for (int id = -8; id <= 256; ++id)
        ids.push_back (id);

    for (int id : ids)
    {
        if (inTable (id))
            continue;

        SCOPED_TRACE (id);
        EXPECT_EQ (createInternalEffect (id), nullptr);
        EXPECT_FALSE (isInternalEffectAvailable (id));
    }
}
