// How values reach the synth's sound: host changes heard in the next block with no message loop,
// each instance at its own rate, long host blocks in slices, one definition per parameter across
// state loads, and the "Effects" names following the slots.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "effects/AutoFilterProcessor.h"
#include "fxrack/EffectsHost.h"
#include "fxrack/PluginEffect.h"
#include "fxrack/PluginReferencer.h"
#include "params/ParameterAutomator.h"
#include "support/dsp/SpectrumTools.h"
#include "../support/AllocationCounter.h"
#include "../support/TestHelpers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using synth_test::rms;

/** A synth driven as a host would drive it: host-side parameter writes, blocks rendered on the
    calling thread, no message loop unless a test pumps one. */
struct HostedSynth
{
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
    juce::AudioBuffer<float> buffer;

    explicit HostedSynth (double sampleRate = 48000.0, int blockSize = 512)
        : buffer (2, blockSize)
    {
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&getSharedData()->getPlayHead());
        synth->prepareToPlay (sampleRate, blockSize);

        // The synth is held silent while its settings file loads on its state thread; on a busy
        // machine that can outlast a whole render, so every render starts once it is over.
        EXPECT_TRUE (fervor::test::pumpUntil ([this] { return ! synth->isBusy(); }));
    }

    ~HostedSynth()
    {
        fervor::test::pumpUntil ([this] { return ! synth->isBusy(); });
    }

    MidiParam& param (int index) { return *synth->getParam (index); }

    int audioAllocations = 0;

    /** A host write: the normalised value through the host side, no listener involved. */
    void hostSet (int index, float normalised) { param (index).setValue (normalised); }

    void hostSetPlain (int index, float plain)
    {
        auto& p = param (index);
        p.setValue (p.getNormalisableRange().convertTo0to1 (plain));
    }

    /** Renders blocks; the heap allocations made inside the audio callback are added to
        audioAllocations. */
    std::vector<float> render (int numBlocks, const juce::MidiBuffer& events = {})
    {
        std::vector<float> out;
        const auto n = buffer.getNumSamples();

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            if (b == 0)
                midi.addEvents (events, 0, -1, 0);

            buffer.clear();
            {
                const juce::ScopedLock sl (synth->getCallbackLock());
                const fervor::test::ScopedAllocationCount allocations;
                synth->processBlock (buffer, midi);
                audioAllocations += allocations.count();
            }

            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }

        return out;
    }
};

juce::MidiBuffer noteOn (int note = 69)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return m;
}

double rmsOf (const std::vector<float>& x, size_t from, size_t count)
{
    return rms (x.data() + from, (int) juce::jmin (count, x.size() - from));
}

/** Energy above a frequency as a share of all energy (channel 0, a window of the render). */
double highShare (const std::vector<float>& x, size_t from, double above, double sampleRate)
{
    const std::vector<float> window (x.begin() + (long) from, x.begin() + (long) from + 8192);
    const auto power = synth_test::powerSpectrum (window, 13);
    double high = 0.0, all = 0.0;

    for (size_t k = 1; k < power.size(); ++k)
    {
        all += power[k];
        if ((double) k * sampleRate / 8192.0 > above)
            high += power[k];
    }

    return all > 0.0 ? high / all : 0.0;
}
} // namespace

//==============================================================================
TEST (SynthParameterPath, HostChangesAreHeardWithoutTheMessageThread)
{
    // Attack: a 4 s attack keeps the first 100 ms far below a 1 ms attack.
    {
        HostedSynth quick, slow;
        quick.hostSetPlain (FervorSynthAP::attackParam, 1.0f);
        slow.hostSetPlain (FervorSynthAP::attackParam, 4000.0f);
        const auto a = quick.render (10, noteOn());
        const auto b = slow.render (10, noteOn());
        EXPECT_GT (rmsOf (a, 2400, 2400), 10.0 * rmsOf (b, 2400, 2400));
    }

    // Filter cutoff: 200 Hz takes the upper harmonics of a bright square away.
    {
        HostedSynth open, closed;

        for (auto* rig : { &open, &closed })
        {
            for (int o = 1; o < 3; ++o)
                rig->hostSetPlain (FervorSynthAP::oscVolumeParam + o, -100.0f);

            rig->hostSetPlain (FervorSynthAP::oscPhaseParam + 3, 128.0f);   // "V1 Overtones"
            rig->hostSetPlain (FervorSynthAP::lfoAmpParam, 0.0f);
        }

        closed.hostSetPlain (FervorSynthAP::filterFreqParam, 200.0f);
        const auto a = open.render (40, noteOn (45));
        const auto b = closed.render (40, noteOn (45));
        EXPECT_GT (highShare (a, 10000, 1000.0, 48000.0), 0.02);
        EXPECT_LT (highShare (b, 10000, 1000.0, 48000.0), 0.05 * highShare (a, 10000, 1000.0, 48000.0));
    }

    // Oscillator pitch: +12 on every oscillator plays the next note an octave up.
    {
        HostedSynth rig;
        rig.render (4);

        for (int o = 0; o < 3; ++o)
            rig.hostSetPlain (FervorSynthAP::oscPitchParam + o, 12.0f);

        const auto after = rig.render (40, noteOn (57));
        const std::vector<float> tail (after.begin() + 4096, after.end());
        EXPECT_NEAR (synth_test::peakFrequency (tail, 48000.0, 14), 440.0, 6.0);
    }

    // Oscillator shape, chosen on another thread: a sine in place of the square has no third
    // harmonic from the next block on.
    {
        HostedSynth rig;
        for (int o = 1; o < 3; ++o)
            rig.hostSetPlain (FervorSynthAP::oscVolumeParam + o, -100.0f);

        auto thirdHarmonicShare = [&]
        {
            const auto x = rig.render (24);
            const std::vector<float> tail (x.begin() + 4096, x.end());
            const auto power = synth_test::powerSpectrum (tail, 13);
            return synth_test::energyAround (power, 660.0, 48000.0, 13, 3)
                 / synth_test::energyAround (power, 220.0, 48000.0, 13, 3);
        };

        rig.render (2, noteOn (57));
        const auto squareShare = thirdHarmonicShare();
        std::thread ([&] { rig.synth->setOscillatorWaveType (0, WaveGenerator::sine); }).join();
        const auto sineShare = thirdHarmonicShare();

        EXPECT_GT (squareShare, 0.01);
        EXPECT_LT (sineShare, 0.01 * squareShare);
    }
}

TEST (SynthParameterPath, AutomationSoundsTheSameWithOrWithoutAMessageLoop)
{
    // Both renders start from the same place in the song: the filter's LFO follows the shared
    // transport, which would otherwise go on from wherever the first render left it whenever the
    // shared object outlives the first synth.
    const auto shared = getSharedData();

    auto renderAutomation = [&shared] (bool pump)
    {
        shared->getPlayHead().setPosition (*CustomPlayHead().getPosition());
        HostedSynth rig;
        std::vector<float> out;

        for (int b = 0; b < 200; ++b)
        {
            const auto t = (float) b / 200.0f;
            rig.hostSet (FervorSynthAP::filterFreqParam, 0.2f + 0.6f * t);
            rig.hostSet (FervorSynthAP::oscVolumeParam + 1, 1.0f - 0.5f * t);
            rig.hostSet (FervorSynthAP::releaseParam, t);
            const auto block = rig.render (1, b == 0 ? noteOn (60) : juce::MidiBuffer());
            out.insert (out.end(), block.begin(), block.end());

            if (pump)
                fervor::test::pumpFor (1);
        }

        return out;
    };

    const auto quiet = renderAutomation (false);
    const auto pumped = renderAutomation (true);
    ASSERT_EQ (quiet.size(), pumped.size());
    EXPECT_GT (rms (quiet.data(), (int) quiet.size()), 0.01);

    double worst = 0.0;
    for (size_t i = 0; i < quiet.size(); ++i)
        worst = std::max (worst, (double) std::abs (quiet[i] - pumped[i]));

    EXPECT_LT (worst, 1.0e-6);
}

TEST (SynthParameterPath, EachInstancePlaysInTuneAtItsOwnRate)
{
    HostedSynth low (44100.0, 512);
    HostedSynth high (96000.0, 512);   // prepared after the first: must not retune it

    for (auto* rig : { &low, &high })
        for (int o = 1; o < 3; ++o)
            rig->hostSetPlain (FervorSynthAP::oscVolumeParam + o, -100.0f);

    const auto a = low.render (60, noteOn());
    const auto b = high.render (120, noteOn());

    EXPECT_NEAR (synth_test::peakFrequency ({ a.begin() + 8192, a.end() }, 44100.0, 14), 440.0, 3.0);
    EXPECT_NEAR (synth_test::peakFrequency ({ b.begin() + 16384, b.end() }, 96000.0, 15), 440.0, 3.0);
}

TEST (SynthParameterPath, LongHostBlocksRunInPreparedSlicesWithoutAllocating)
{
    HostedSynth sliced (48000.0, 512), plain (48000.0, 512);

    // Warm both up with one block of each kind, then compare.
    juce::AudioBuffer<float> big (2, 2048);
    auto renderBig = [&] (const juce::MidiBuffer& events)
    {
        juce::MidiBuffer midi (events);
        midi.ensureSize (4096);
        big.clear();
        const juce::ScopedLock sl (sliced.synth->getCallbackLock());
        const fervor::test::ScopedAllocationCount allocations;
        sliced.synth->processBlock (big, midi);
        sliced.audioAllocations += allocations.count();
        return std::vector<float> (big.getReadPointer (0), big.getReadPointer (0) + 2048);
    };

    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    events.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 1300);

    auto a = renderBig (events);

    juce::MidiBuffer firstQuarter, secondHalf;
    firstQuarter.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    auto b = plain.render (2, firstQuarter);
    secondHalf.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 1300 - 1024);
    const auto rest = plain.render (2, secondHalf);
    b.insert (b.end(), rest.begin(), rest.end());

    ASSERT_EQ (a.size(), b.size());
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, (double) std::abs (a[i] - b[i]));

    EXPECT_GT (rms (a.data(), (int) a.size()), 0.01);
    EXPECT_LT (worst, 1.0e-6);

    renderBig ({});
    sliced.audioAllocations = 0;
    renderBig ({});
    EXPECT_EQ (sliced.audioAllocations, 0);
}

TEST (SynthParameterPath, OneDefinitionPerParameterAcrossStateLoads)
{
    HostedSynth fresh;
    juce::MemoryBlock chunk;
    fresh.synth->getStateInformation (chunk);

    HostedSynth reloaded, other;
    reloaded.synth->setStateInformation (chunk.getData(), (int) chunk.getSize());
    other.synth->setStateInformation (chunk.getData(), (int) chunk.getSize());
    fervor::test::pumpUntil ([&] { return ! reloaded.synth->isBusy() && ! other.synth->isBusy(); });

    for (const auto normalised : { 0.0f, 0.37f, 0.5f, 0.93f })
    {
        for (int i = 0; i < FervorSynthAP::numSynthParams; ++i)
        {
            auto* a = fresh.synth->getParam (i);
            auto* b = reloaded.synth->getParam (i);
            auto* c = other.synth->getParam (i);
            SCOPED_TRACE (a->getName (64) + " at " + juce::String (normalised));

            EXPECT_FLOAT_EQ (a->convertFrom0to1 (normalised), b->convertFrom0to1 (normalised));
            EXPECT_FLOAT_EQ (a->convertFrom0to1 (normalised), c->convertFrom0to1 (normalised));
        }
    }

    // A fresh state loads and saves back the same.
    juce::MemoryBlock again;
    reloaded.synth->getStateInformation (again);
    auto asXml = [] (const juce::MemoryBlock& m) { return juce::ValueTree::readFromData (m.getData(), m.getSize()).toXmlString(); };
    EXPECT_EQ (asXml (again), asXml (chunk));
    EXPECT_EQ (again, chunk);
}

TEST (SynthParameterPath, SetStateSetsEveryParameterBeforeItReturns)
{
    HostedSynth source;
    for (int i = 0; i < FervorSynthAP::numSynthParams; ++i)
        if (! source.param (i).isMetaParameter())
            source.hostSet (i, 0.31f);

    juce::MemoryBlock chunk;
    source.synth->getStateInformation (chunk);

    HostedSynth target;
    target.synth->setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (int i = 0; i < FervorSynthAP::numSynthParams; ++i)
    {
        SCOPED_TRACE (source.param (i).getName (64));
        EXPECT_NEAR (target.param (i).getValue(), source.param (i).getValue(), 1.0e-5f);
    }
}

TEST (SynthParameterPath, StartingAutomationAndLoadingAPresetAllocateNothingOnTheAudioThread)
{
    HostedSynth rig;
    rig.render (4, noteOn());

    // An automation started on the message thread.
    rig.param (FervorSynthAP::filterFreqParam).getAutomator()->setRunning (true);
    rig.audioAllocations = 0;
    rig.render (4);
    EXPECT_EQ (rig.audioAllocations, 0);

    // A state handed over from another thread while audio runs.
    HostedSynth source;
    source.hostSet (FervorSynthAP::attackParam, 0.7f);
    juce::MemoryBlock chunk;
    source.synth->getStateInformation (chunk);

    std::thread loader ([&] { rig.synth->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    rig.audioAllocations = 0;
    rig.render (200);
    loader.join();
    fervor::test::pumpUntil ([&] { return ! rig.synth->isBusy(); });
    rig.render (20);
    EXPECT_EQ (rig.audioAllocations, 0);
}

TEST (SynthParameterPath, StandaloneProgramUsesTheSharedTransportAsPlayHead)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

    {
        FervorSynthAP synth;
        juce::AudioPlayHead* transient = nullptr;

        struct OneCallbackPlayHead : juce::AudioPlayHead
        {
            juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
        } playHead;

        transient = &playHead;
        synth.setPlayHead (transient);
        EXPECT_EQ (synth.getCurrentPlayHead(), &getSharedData()->getPlayHead());
        synth.setPlayHead (nullptr);
        EXPECT_EQ (synth.getCurrentPlayHead(), &getSharedData()->getPlayHead());
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

TEST (SynthParameterPath, EffectsParametersAreNamedAfterWhatTheyMove)
{
    FervorSynthAP synth;
    auto slot = synth.getEffectsHost()->getSlot (1);
    slot->setProcessor (std::make_unique<AutoFilterProcessor>());
    fervor::test::pumpUntil ([&] { return synth.getParam (FervorSynthAP::effectsFirstParam + 4)->getName (64).startsWith ("(AutoFilter)"); });

    for (int k = 0; k < 4; ++k)
    {
        auto* synthParam = synth.getParam (FervorSynthAP::effectsFirstParam + 4 + k);
        auto* link = slot->getEffect().getParam (k);
        ASSERT_NE (link, nullptr);

        // The name says what moving it moves: the slot's link parameter k, sharing its value.
        EXPECT_EQ (synthParam->getName (64), "(AutoFilter) " + link->getName (64));
        EXPECT_EQ (synthParam->getValueObject(), link->getValueObject());
    }
}
