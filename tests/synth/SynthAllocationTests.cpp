// The synth's audio callback allocates nothing once warmed up: held and stolen voices, releases,
// pitch wheel and pressure included (blocks that carry note-ons or note-offs are not counted: the
// framework's MPE instrument keeps its note list in a growing array). Allocations are counted on the
// audio (calling) thread.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

TEST (SynthAllocations, RenderingAllocatesNothingAfterWarmUp)
{
    auto shared = getSharedData();
    FervorSynthAP synth;
    synth.loadDefaultPreset = false;
    synth.setPlayHead (&shared->getPlayHead());
    synth.prepareToPlay (48000.0, 512);
    fervor::test::pumpUntil ([&] { return ! synth.isBusy(); }, 5000);
    fervor::test::pumpFor (50);

    juce::AudioBuffer<float> buffer (2, 512);

    int allocations = 0;

    auto playPattern = [&] (int round)
    {
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            if (b < 14)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + b + round, (juce::uint8) 90), 7 * b);
            if (b == 15)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 100);
            if (b == 16)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, 80), 30);
            if (b == 20)
                for (int n = 0; n < 14; ++n)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 40 + n + round), n);

            // Note-on and note-off blocks are left out: the framework's MPE note list grows and
            // shrinks with the held notes.
            const bool noteEvents = b < 14 || b == 20;

            const juce::ScopedLock sl (synth.getCallbackLock());
            fervor::test::ScopedAllocationCount count;
            synth.processBlock (buffer, midi);

            if (round > 0 && ! noteEvents)
                allocations += count.count();
        }
    };

    // Warm-up: the first notes and releases of every voice.
    playPattern (0);

    playPattern (1);
    playPattern (2);
    EXPECT_EQ (allocations, 0);
}
