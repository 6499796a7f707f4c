// Counts heap allocations made by the compressor's audio road once it is warmed up, while a host
// automates its parameters and the editor switches its modes between blocks.

#include "CompressorTestRig.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

namespace
{
using namespace fervor::test;
using Comp = CompressorProcessor;

// Builds a fresh compressor rig for 2 and 4 channels, with mid/side off and on, and switches on
// lookahead, the automatic modes and the saturation stages. A lambda then fills a buffer, moves
// the settings and processes one block, and allocationsAfterWarmUp runs it and must report 0.
// Whatever the test itself has to allocate is created before that call.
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

            const auto hostSet = [&] (int index, float normalised)
            {
                // Takes a normalised value from 0 to 1 and, as a host's call does, notifies no
                // listeners by itself.
                static_cast<juce::AudioProcessorParameter*> (rig.comp.getParam (index))->setValue (normalised);
            };

            const auto runBlock = [&] (int block)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, std::sin ((float) (block * 512 + i) * 0.01f * (float) (ch + 1)) * 0.7f);

                // Every setting the block takes moves now and then, the latency-changing ones too.
                const auto t = (float) (block % 17) / 17.0f;
                // t climbs from 0 to 16/17 and starts over every 17 blocks, so the threshold rises
                // while the ratio falls.
                hostSet (Comp::thresholdParam, t);
                hostSet (Comp::ratioParam, 1.0f - t);
                hostSet (Comp::attackParam, 0.2f + 0.5f * t);
                hostSet (Comp::releaseParam, 0.7f * t);
                // The periods 5, 7 and 3 share no factor, so the jumps meet in changing
                // combinations: block 35 moves window and lookahead together.
                hostSet (Comp::windowParam, block % 5 == 0 ? 0.9f : 0.3f);
                hostSet (Comp::lookaheadParam, block % 7 == 0 ? 0.2f : 0.5f);
                hostSet (Comp::preGainParam, 0.1f * t);
                hostSet (Comp::usePeakParam, block % 3 == 0 ? 1.0f : 0.0f);
                rig.comp.compressorMode = block % 4;
                // Every ninth block runs in the opposite mode, so both switches between the modes
                // are covered.
                rig.comp.useMidSideMode = block % 9 == 0 ? ! midSide : midSide;

                rig.comp.processBlock (buffer, midi);
            };

            EXPECT_EQ (fervor::test::allocationsAfterWarmUp (runBlock), 0);
        }
    }
}
} // namespace
