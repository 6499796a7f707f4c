/*
 * Renders short signals through a filter effect and checks that its shape parameters, its sound
 * and its memory use follow the installed design. Most cases build a rig, which prepares the
 * effect with a play head at 48 kHz and 256-sample blocks, then hand over a design through
 * setFilter and set parameters by index: 1 is the frequency, 2 the gain slot, 3 the resonance or
 * bandwidth slot. Sound is judged by reading decibels off a measured impulse response, or by
 * inspecting the raw output samples.
 */
#include <gtest/gtest.h>

#include "ImpulseResponse.h"
#include "effects/DynFilterProcessor.h"
#include "effects/dsp/FilterCatalogue.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <limits>

using namespace fervor::test;
namespace Cat = Dsp::Catalogue;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct DynRig
{
    DynRig() { prepareEffect (fx, playHead, rate, block); }

    MidiParam& param (int index) { return *fx.getParam (index); }
    ImpulseResponse impulseResponse() { return measureImpulseResponse (fx, rate, block); }

    DynFilterProcessor fx;
    CompressorPlayHead playHead;
};

struct ShapeCase
{
    int family, type;
    const char* gainName;
    float gainLo, gainHi;
    const char* resName;
};
} // namespace

TEST (DynFilterProcessor, ShapeParametersAreNamedAfterTheDesignsSlots)
{
    // The same low shelf appears under two families because the family decides the slot as much as
    // the type does: slot 3 is "Slope" for one and "none" for the other.
    const ShapeCase cases[] = {
        { Cat::rbjBiquad,   Cat::lowShelf,  "Gain",   -24.0f, 24.0f, "Slope" },
        { Cat::butterworth, Cat::lowShelf,  "Gain",   -24.0f, 24.0f, "none" },
        { Cat::chebyshevII, Cat::lowPass,   "Stop",   3.0f,   60.0f, "none" },
        { Cat::elliptic,    Cat::lowPass,   "Ripple", 0.001f, 12.0f, "none" },
        { Cat::rbjBiquad,   Cat::lowPass,   "Gain",   -24.0f, 24.0f, "Q" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + "/" + juce::String (c.type));
        DynRig rig;
        auto design = Cat::createAudioDesign (c.family, c.type);
        // Stops before the move, so a combination the catalogue cannot build never reaches
        // setFilter as a null design.
        ASSERT_NE (design, nullptr);
        rig.fx.setFilter (std::move (design));

        EXPECT_EQ (rig.param (2).getName (64), c.gainName);
        EXPECT_FLOAT_EQ (rig.param (2).getCurrentRangeStart(), c.gainLo);
        EXPECT_FLOAT_EQ (rig.param (2).getCurrentRangeEnd(), c.gainHi);
        EXPECT_EQ (rig.param (3).getName (64), c.resName);
    }
}

TEST (DynFilterProcessor, UnpreparedProcessorKeepsItsNamesUntilAsked)
{
    // Built without the rig, so nothing has prepared it; setFilter alone must then leave the names
    // as they are.
    DynFilterProcessor fx;
    const auto before = fx.getParam (3)->getName (64);
    fx.setFilter (Cat::createAudioDesign (Cat::rbjBiquad, Cat::lowShelf));
    EXPECT_EQ (fx.getParam (3)->getName (64), before);
    fx.configureShapeParam();
    EXPECT_EQ (fx.getParam (3)->getName (64), "Slope");
}

TEST (DynFilterProcessor, LowShelfGainIsHeardInTheNextBlock)
{
    DynRig rig;
    rig.fx.setFilter (Cat::createAudioDesign (Cat::rbjBiquad, Cat::lowShelf, 1));
    rig.param (1).setPlainValue (1000.0f);
    rig.param (2).setPlainValue (12.0f);

    // No warm-up response is rendered first, so the gain has to act from the first block. 30 Hz
    // lies far below the 1 kHz corner and 15 kHz far above it.
    const auto response = rig.impulseResponse();
    EXPECT_NEAR (response.dbAt (30.0), 12.0, 0.5);
    EXPECT_NEAR (response.dbAt (15000.0), 0.0, 0.5);
}

TEST (DynFilterProcessor, NaNBlockComesOutSilentAndTheFilterRecovers)
{
    DynRig rig;
    Channels bad (2, std::vector<float> ((size_t) block, 0.1f));
    // One bad sample in one channel must silence the whole block on both channels.
    bad[0][10] = std::numeric_limits<float>::quiet_NaN();
    const auto out = runInBlocks (rig.fx, bad, block);

    for (const auto& ch : out)
        for (auto s : ch)
            ASSERT_EQ (s, 0.0f);

    // The same rig goes on without a reset: a NaN left in the filter's memory would feed back and
    // spoil these eight blocks too.
    Channels good (2, std::vector<float> ((size_t) block * 8, 0.1f));
    for (const auto& ch : runInBlocks (rig.fx, good, block))
        for (auto s : ch)
            ASSERT_TRUE (std::isfinite (s));
}

TEST (DynFilterProcessor, NoAllocationAfterWarmUpIncludingADesignSwap)
{
    DynRig rig;
    Channels input (2, std::vector<float> ((size_t) block * 4, 0.1f));
    runInBlocks (rig.fx, input, block);
    rig.fx.setFilter (Cat::createAudioDesign (Cat::butterworth, Cat::highPass));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    buffer.clear();
    // Counting starts after the swap and the buffer's creation, so it covers the parameter change
    // and the first four blocks with the new design.
    ScopedAllocationCount allocations;
    rig.param (1).setPlainValue (3000.0f);
    for (int i = 0; i < 4; ++i)
        rig.fx.processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0);
}

TEST (DynFilterProcessor, FilterWorksWhereFreqAndBandwidthSay)
{
    // A Butterworth low pass is 3 dB down at its cutoff; a band pass is 3 dB down at the edges
    // of its bandwidth in hertz.
    for (auto hz : { 100.0f, 1000.0f, 6000.0f })
    {
        SCOPED_TRACE (hz);
        DynRig rig;
        rig.fx.setFilter (Cat::createAudioDesign (Cat::butterworth, Cat::lowPass, 1));
        rig.param (1).setPlainValue (hz);
        // This response is thrown away, so the next one comes from an effect that has already run
        // at the new cutoff.
        rig.impulseResponse();
        EXPECT_NEAR (rig.impulseResponse().dbAt (hz), -3.01, 0.1);
    }

    DynRig rig;
    rig.fx.setFilter (Cat::createAudioDesign (Cat::butterworth, Cat::bandPass, 1));
    rig.param (1).setPlainValue (2000.0f);
    rig.param (3).setPlainValue (1000.0f);
    ASSERT_EQ (rig.param (3).getName (64), "BW");
    rig.impulseResponse();
    const auto response = rig.impulseResponse();
    EXPECT_NEAR (response.dbAt (2000.0), 0.0, 0.1);
    // With a 2 kHz centre and 1 kHz of width the edges lie near 1.5 and 2.5 kHz, so 1300 and 2700
    // fall outside and 1700 inside.
    EXPECT_LT (response.dbAt (1300.0), -1.0);
    EXPECT_LT (response.dbAt (2700.0), -1.0);
    EXPECT_GT (response.dbAt (1700.0), -3.0);
}
