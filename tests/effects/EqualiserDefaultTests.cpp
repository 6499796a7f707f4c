// The equalisers' band gains default to 0 dB (a neutral equaliser) on every path that applies a
// default: the host's default value, a control's reset and a state that has no value for the band.

#include "effects/GraphicEQProcessor.h"
#include "effects/MultiBandEQProcessor.h"
#include "support/ProcessorWaits.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
struct EqualiserCase
{
    const char* name;
    std::unique_ptr<InternalPlugin> (*make)();
    int firstBand, bandCount;
};

template <typename Eq>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Eq>(); }
} // namespace

TEST (EqualiserDefaults, EveryBandGainDefaultsToZeroDecibelsOnEveryPath)
{
    const EqualiserCase cases[] = {
        { "multiband", make<MultiBandEQProcessor>, MultiBandEQProcessor::lowGainIndex, 4 },
        { "graphic", make<GraphicEQProcessor>, GraphicEQProcessor::firstBandIndex, GraphicEQProcessor::bandCount },
    };

    for (const auto& c : cases)
    {
        auto eq = c.make();

        for (int k = c.firstBand; k < c.firstBand + c.bandCount; ++k)
        {
            auto& p = *eq->getParam (k);
            SCOPED_TRACE (juce::String (c.name) + " " + p.getName (64));

            EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), 0.0f, 1.0e-3f) << "the host's default";
            EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultPosition()), 0.0f, 1.0e-3f) << "a control's reset";

            p.setPlainValue (-12.0f);
            p.loadState (juce::ValueTree ("state"));
            EXPECT_NEAR (p.getPlainValue(), 0.0f, 1.0e-3f) << "a state without the band's value";
        }

        EXPECT_TRUE (fervor::test::waitUntilIdle (*eq));
    }
}
