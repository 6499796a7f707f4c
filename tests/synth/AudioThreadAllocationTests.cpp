// The audio-thread roads of the oscillator, the corrector, the envelope and the automator must not
// allocate. Allocations are counted on the calling thread only while a flag is set: through the
// sanitizer's allocation hooks in the sanitizer build, through replaced global new/delete otherwise.

#include "synth/ADSR_Generator.h"
#include "synth/WaveGenerator.h"

#include "core/MySharedData.h"
#include "params/MidiParam.h"
#include "params/ParameterAutomator.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

struct CountAllocations
{
    CountAllocations()  { allocations = 0; counting = true; }
    ~CountAllocations() { counting = false; }
    int count() const   { return allocations; }
};
} // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                         void (*freeHook) (const volatile void*));
namespace
{
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, size_t) { noteAllocation(); },
    [] (const volatile void*) {});
}
#else
void* operator new (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)                  { return operator new (size); }
void operator delete (void* p) noexcept                  { std::free (p); }
void operator delete[] (void* p) noexcept                { std::free (p); }
void operator delete (void* p, std::size_t) noexcept     { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept   { std::free (p); }
#endif

TEST (AudioThreadAllocations, CounterSeesAnAllocation)
{
    CountAllocations counter;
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
            g.prepare (48000.0, maxBlock);
            g.setMode (mode);
            g.setWaveType (shape);
            g.setToneOffset (5.0f);
            g.setFrequency ((float) (juce::MathConstants<double>::twoPi * 3000.0 / 48000.0));

            CountAllocations counter;
            for (int blockSize : { 1, 2, 64, 480, 512, 4096 })   // also longer than prepared
            {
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

    CountAllocations counter;
    for (int i = 0; i < 100; ++i)
        corrector.addCorrection ({ -0.5f, 0.0f, 1.0f, 0.0f });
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
    env.getAttack().setPlainValue (5.0f);
    env.getDecay().setPlainValue (5.0f);
    env.getRelease().setPlainValue (5.0f);
    juce::AudioBuffer<float> block (2, 480);

    CountAllocations counter;
    for (int note = 0; note < 3; ++note)
    {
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
    const auto shared = getSharedData();
    shared->setDeviceSetupSampleRate (48000.0);
    MidiParam target ("Level", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto& automator = *target.getAutomator();
    automator.getDepth().setValue (100.0f);
    automator.setRunning (true);
    automator.process (480, nullptr);   // the first block may settle the oscillator's rate

    CountAllocations counter;
    for (int i = 0; i < 200; ++i)
        automator.process (480, &shared->getPlayHead());
    EXPECT_EQ (counter.count(), 0);
}
