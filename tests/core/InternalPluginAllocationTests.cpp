// Counts heap allocations made by the audio road once it is warmed up.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include "InternalPluginTestProcessor.h"
#include "core/SharedConstants.h"

TEST (InternalPluginAllocations, ProcessBlockAllocatesNothingAfterWarmUp)
{
    midiMapsFolder.getChildFile ("Test Processor").deleteRecursively();

    fervor::test::InternalPluginTestProcessor p;
    fervor::test::FixedPlayHead playHead;
    p.setUpTopLevel();
    // Work still pending on the state thread would overlap the measured blocks.
    ASSERT_TRUE (p.waitForStateThread());
    // Left on, this would make the first block request the default preset.
    p.loadDefaultPreset = false;
    p.setPlayHead (&playHead);
    p.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserves room for events up front. The clear() in each block keeps that storage, so the
    // test's own addEvent calls need not grow it.
    midi.ensureSize (4096);

    const auto runBlock = [&] (int block)
    {
        // The block number carries the sine's phase on from one block to the next, so the input
        // has no jumps at block edges.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, std::sin ((float) (block * 512 + i) * 0.01f) * 0.5f);

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 20);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 12), 300);
        p.processBlock (buffer, midi);
    };

    EXPECT_EQ (fervor::test::allocationsAfterWarmUp (runBlock), 0);
}
