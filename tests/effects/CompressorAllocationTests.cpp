// Counts heap allocations made by the compressor's audio road once it is warmed up.

#include "CompressorTestRig.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

namespace
{
using namespace fervor::test;
using Comp = CompressorProcessor;

TEST (CompressorAllocations, ProcessAllocatesNothingAfterWarmUp)
{
    for (const auto numChannels : { 2, 4 })
    {
        for (const bool midSide : { false, true })
        {
            SCOPED_TRACE (std::to_string (numChannels) + " channels" + (midSide ? ", mid/side" : ""));
            CompressorRig rig (48000.0, 512);
            rig.set (Comp::lookaheadParam, 5.0f);
            rig.set (Comp::autoReleaseParam, 1.0f);
            rig.set (Comp::autoMakeupParam, 1.0f);
            rig.set (Comp::sidechainParam, 1.0f);
            rig.set (Comp::usePeakParam, 1.0f);

            for (const auto stage : { Comp::softClipParam, Comp::saturationParam, Comp::tanhSaturationParam })
            {
                rig.comp.getParam (stage)->setEnabled (true);
                rig.set (stage, 25.0f);
            }

            rig.comp.setUseMidSideMode (midSide);
            rig.comp.midCompBy = 0;
            rig.comp.sideCompBy = 1;

            juce::AudioBuffer<float> buffer (numChannels, 512);
            juce::MidiBuffer midi;

            const auto runBlock = [&] (int block)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, std::sin ((float) (block * 512 + i) * 0.01f * (float) (ch + 1)) * 0.7f);

                rig.comp.processBlock (buffer, midi);
            };

            for (int block = 0; block < 20; ++block)
                runBlock (block);

            {
                fervor::test::ScopedAllocationCount allocations;

                for (int block = 20; block < 200; ++block)
                    runBlock (block);

                EXPECT_EQ (allocations.count(), 0);
            }
        }
    }
}
} // namespace
