// The synth's audio callback allocates nothing once warmed up: note-ons and note-offs, held and
// stolen voices, releases, pitch wheel (from MIDI and from the on-screen wheel), pressure and MPE
// member-channel expression included.
// Allocations are counted on the audio (calling) thread.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorWaits.h"

#include <gtest/gtest.h>

namespace
{
struct AllocationCase
{
    const char* name;
    bool mpe;
};

class SynthAllocations : public ::testing::TestWithParam<AllocationCase> {};
} // namespace

TEST_P (SynthAllocations, RenderingAllocatesNothingAfterWarmUp)
{
    const auto mpe = GetParam().mpe;

    auto shared = getSharedData();
    FervorSynthAP synth;
    synth.loadDefaultPreset = false;
    synth.setPlayHead (&shared->getPlayHead());
    synth.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (fervor::test::waitUntilIdle (synth));
    synth.setMpeEnabled (mpe);

    juce::AudioBuffer<float> buffer (2, 512);

    // In MPE mode every note has a member channel of its own (2..15), so 13 held notes take the
    // twelve voices and steal one; in legacy mode all notes share channel 1.
    auto channelOf = [mpe] (int n) { return mpe ? 2 + n : 1; };
    constexpr int numNotes = 14;

    int allocations = 0;

    auto playPattern = [&] (int round)
    {
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            if (b < numNotes)
                midi.addEvent (juce::MidiMessage::noteOn (channelOf (b), 40 + b + round, (juce::uint8) 90), 7 * b);
            if (b == 15)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 100);
            if (b == 16)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, 80), 30);
            if (b == 17)
                for (int n = 0; n < numNotes; ++n)
                {
                    midi.addEvent (juce::MidiMessage::pitchWheel (channelOf (n), 9000 + 100 * n), n);
                    midi.addEvent (juce::MidiMessage::channelPressureChange (channelOf (n), 40 + n), n);
                    midi.addEvent (juce::MidiMessage::controllerEvent (channelOf (n), 74, 30 + n), n);
                }
            if (b == 18)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0); // sustain down
            if (b == 19)   // the on-screen wheel, as it posts on every channel in legacy mode
                for (int ch = 1; ch <= 16; ++ch)
                    synth.getSynthesiser().getPostedMidi().post (juce::MidiMessage::pitchWheel (ch, 4000 + ch));
            if (b == 20)
                for (int n = 0; n < numNotes; ++n)
                    midi.addEvent (juce::MidiMessage::noteOff (channelOf (n), 40 + n + round), n);
            if (b == 22)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0); // sustain up releases

            const juce::ScopedLock sl (synth.getCallbackLock());
            fervor::test::ScopedAllocationCount count;
            synth.processBlock (buffer, midi);

            if (round > 0)
                allocations += count.count();
        }
    };

    // Warm-up: the first notes and releases of every voice.
    playPattern (0);

    playPattern (1);
    playPattern (2);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (synth.getInstrument().getNumPlayingNotes(), 0) << "every note was released";
}

INSTANTIATE_TEST_SUITE_P (Modes, SynthAllocations,
                          ::testing::Values (AllocationCase { "Legacy", false }, AllocationCase { "Mpe", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
