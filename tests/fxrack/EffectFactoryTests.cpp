#include <gtest/gtest.h>

#include "FxrackTestSupport.h"
#include "fxrack/EffectFactory.h"

#if __has_include("effects/AutoFilterProcessor.h")
 #include "effects/AutoFilterProcessor.h"
#endif
#if __has_include("effects/FFTProcessor.h")
 #include "effects/FFTProcessor.h"
#endif
#if __has_include("effects/CompressorProcessor.h")
 #include "effects/CompressorProcessor.h"
#endif
#if __has_include("effects/MBandCompressorProcessor.h")
 #include "effects/MBandCompressorProcessor.h"
#endif

namespace
{
struct FactoryEntry
{
    int typeId;
    const char* name;
    bool listed;   // offered among the built-in descriptions
};

// Every id the factory makes, with the processor's own name.
const FactoryEntry factoryTable[] = {
    { 1, "Envelope Follower", false }, { 2, "AutoFilter", true },      { 3, "Multiband Compressor", false },
    { 4, "Delay", true },              { 5, "MultiBand EQ", true },    { 6, "Parametric EQ", false },
    { 8, "Flanger", true },            { 10, "Reverb", true },         { 11, "Glitch Machine", true },
    { 12, "FFT Processor", false },    { 14, "Dynamic Filter", false }, { 15, "Chorus", true },
    { 16, "Limiter", true },           { 17, "BitCrusher", true },     { 18, "Overdrive 5", true },
    { 20, "Skewbox", true },           { 28, "Vocoder", false },       { 29, "Chance Gate", false },
    { 32, "RingMod", true },           { 34, "Tremolo", true },        { 35, "Vibrato", true },
    { 36, "Vaultsong", true },         { 37, "Compressor", true },     { 38, "Embertine", true },
    { 39, "Graphic Equalizer", true }, { 40, "Gain", true },           { 49, "Stutter", true },
};
} // namespace

TEST (EffectFactory, EveryBuiltEffectReportsItsNameAndIdAndMatchesItsListedDescription)
{
    auto shared = getSharedData();
    int built = 0;

    for (const auto& entry : factoryTable)
    {
        SCOPED_TRACE (entry.name);
        auto effect = createInternalEffect (entry.typeId);
        EXPECT_EQ (effect != nullptr, isInternalEffectAvailable (entry.typeId));

        if (effect == nullptr)
            continue;

        ++built;
        EXPECT_EQ (effect->getName(), entry.name);

        const auto description = effect->getPluginDescription();
        EXPECT_EQ (description.uniqueId, entry.typeId);
        EXPECT_EQ (description.category, "Native");
        EXPECT_EQ (description.pluginFormatName, "custom");
        EXPECT_EQ (effect->getParameters().size(), effect->getNumParams());

        // A saved slot finds its effect again through the listed description's identifier.
        const auto listed = fervor::test::builtInDescription (*shared, entry.typeId);
        EXPECT_EQ (listed.uniqueId != 0, entry.listed);

        if (entry.listed)
        {
            EXPECT_EQ (listed.name, entry.name);
            EXPECT_TRUE (listed.matchesIdentifierString (description.createIdentifierString()));
        }
    }

    EXPECT_GE (built, 2);
}

TEST (EffectFactory, MakesTheClassOfEachId)
{
   #if __has_include("effects/AutoFilterProcessor.h")
    EXPECT_NE (dynamic_cast<AutoFilterProcessor*> (createInternalEffect (2).get()), nullptr);
   #endif
   #if __has_include("effects/FFTProcessor.h")
    EXPECT_NE (dynamic_cast<FFTProcessor*> (createInternalEffect (12).get()), nullptr);
   #endif
   #if __has_include("effects/CompressorProcessor.h")
    EXPECT_NE (dynamic_cast<CompressorProcessor*> (createInternalEffect (37).get()), nullptr);
   #endif
   #if __has_include("effects/MBandCompressorProcessor.h")
    EXPECT_NE (dynamic_cast<MBandCompressorProcessor*> (createInternalEffect (3).get()), nullptr);
    EXPECT_NE (dynamic_cast<MultiBandEQProcessor*> (createInternalEffect (5).get()), nullptr);
   #endif
}

TEST (EffectFactory, IdsWithoutAnEffectYieldNothing)
{
    for (int id : { -1, 0, 7, 9, 13, 19, 21, 27, 30, 31, 33, 41, 48, 50, 1000 })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (createInternalEffect (id), nullptr);
        EXPECT_FALSE (isInternalEffectAvailable (id));
    }
}
