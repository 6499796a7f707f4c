// The audio-thread roads of the oscillator, the corrector, the envelope and the automator must not
// allocate (counted on the calling thread).

#include "synth/env/ADSR_Generator.h"
#include "synth/dsp/WaveGenerator.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"
#include "params/ParameterAutomator.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <atomic>

TEST (AudioThreadAllocations, CounterSeesAnAllocation)
{
    // The zero counts in the tests below mean something only if the counter does notice
    // allocations.
    fervor::test::ScopedAllocationCount counter;
    // The volatile pointer stops the compiler from removing the new and delete as an unused pair,
    // which C++ allows.
    auto* volatile data = new std::vector<float> (100);
    delete data;
    EXPECT_GE (counter.count(), 1);
}

TEST (AudioThreadAllocations, OscillatorRendersAndAdvancesWithoutAllocating)
{
    constexpr int maxBlock = 512;
    juce::AudioBuffer<float> out (2, 4096);

    for (int mode : { (int) WaveGenerator::bandLimited, (int) WaveGenerator::recordOnly, (int) WaveGenerator::naive })
    {
        for (int shape = 0; shape <= 5; ++shape)
        {
            WaveGenerator g;
            // The generator is set up before the counter exists, so allocations made while
            // preparing are not counted.
            g.prepare (48000.0, maxBlock);
            g.setMode (mode);
            g.setWaveType (shape);
            g.setToneOffset (5.0f);
            // The frequency is in radians per sample: 3000 Hz at 48000 Hz is about 0.393.
            g.setFrequency ((float) (juce::MathConstants<double>::twoPi * 3000.0 / 48000.0));

            fervor::test::ScopedAllocationCount counter;
            for (int blockSize : { 1, 2, 64, 480, 512, 4096 })   // also longer than prepared
            {
                // Both targets grow with the block size, so they change every time: 512 gives
                // 0.512 and 1.0512, 4096 gives 4.096 and 1.4096.
                g.setPhaseOffsetTarget ((float) blockSize * 0.001f);
                g.setFrequencyRampTarget (1.0f + (float) blockSize * 0.0001f);
                for (int i = 0; i < 20; ++i)
                    g.render (out, blockSize);
                g.advance (blockSize);
            }
            g.setWaveType (shape);   // clearing from the audio thread as well
            g.render (out, 64);
            EXPECT_EQ (counter.count(), 0) << "mode " << mode << " shape " << shape;
        }
    }
}

TEST (AudioThreadAllocations, FullCorrectionListDoesNotGrow)
{
    BlepCorrector corrector (8);
    std::vector<float> block (64, 0.0f);
    BlepCorrection taken[16];

    fervor::test::ScopedAllocationCount counter;
    // 100 corrections go into a list with room for 8, so most of the calls meet a full list. The
    // capacity check at the end confirms that it did not grow.
    for (int i = 0; i < 100; ++i)
        corrector.addCorrection ({ -0.5f, 0.0f, 1.0f, 0.0f });
    // Zero room in the destination is an edge case of its own; the later call offers 16 places,
    // more than the list can hold.
    corrector.appendCorrections (taken, 0);
    corrector.measureCorrections (block.data(), 64, 1.0f);
    corrector.processBlock (block.data(), 64);
    corrector.takeCorrections (taken, 16);
    corrector.clear();
    corrector.processBlock (block.data(), 64);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (corrector.getCapacity(), 8);
}

TEST (AudioThreadAllocations, EnvelopeRunsWithoutAllocating)
{
    ADSR_Generator env;
    env.prepare (48000);
    // Each segment is 240 samples, so the first block of 480 spans both attack and decay.
    env.getAttack().setPlainValue (5.0f);
    env.getDecay().setPlainValue (5.0f);
    env.getRelease().setPlainValue (5.0f);
    juce::AudioBuffer<float> block (2, 480);

    fervor::test::ScopedAllocationCount counter;
    for (int note = 0; note < 3; ++note)
    {
        // No block runs between a noteOff and the next noteOn, so later notes start straight out
        // of the release. The flags vary so that both values of each are used.
        env.noteOn (note == 0);
        for (int i = 0; i < 5; ++i)
        {
            block.clear();
            env.applyToBuffer (block);
            env.advance (480);
        }
        env.noteOff (note != 1);
        env.isActive();
    }
    env.reset();
    EXPECT_EQ (counter.count(), 0);
}

TEST (AudioThreadAllocations, AutomatorProcessDoesNotAllocate)
{
    // Held for the whole test because the play head passed to process belongs to it.
    const auto shared = getSharedData();
    shared->setDeviceSetupSampleRate (48000.0);
    MidiParam target ("Level", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto& automator = *target.getAutomator();
    automator.getDepth().setValue (100.0f);
    automator.setRunning (true);
    automator.process (480, nullptr);   // the first block may settle the oscillator's rate

    fervor::test::ScopedAllocationCount counter;
    // 200 blocks of 480 samples are two seconds at 48 kHz, long enough for work that is not done
    // in every block to show up.
    for (int i = 0; i < 200; ++i)
        automator.process (480, &shared->getPlayHead());
    EXPECT_EQ (counter.count(), 0);
}
