// What every built effect owes its host: a parameter change is heard in the next
// block with no message loop running, the state comes back whole in a fresh instance, the audio
// thread allocates nothing once warmed up, odd block sizes and rates give finite sound, and every
// parameter has a host ID of its own.

#include "ModulatedEffectRig.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorWaits.h"

#include "effects/BitCrusherProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/DelayProcessor.h"
#include "effects/EmbertineProcessor.h"
#include "effects/EnvFollowerProcessor.h"
#include "effects/FlangerProcessor.h"
#include "effects/GainProcessor.h"
#include "effects/GaterProcessor.h"
#include "effects/GlitchProcessor.h"
#include "effects/LimiterProcessor.h"
#include "effects/OverdriveProcessor.h"
#include "effects/ReverbProcessor.h"
#include "effects/RingModProcessor.h"
#include "effects/SkewboxProcessor.h"
#include "effects/StutterProcessor.h"
#include "effects/TremoloProcessor.h"
#include "effects/VaultsongProcessor.h"
#include "effects/VibratoProcessor.h"
#include "effects/Vocoder.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using namespace fervor::test;

// One row of the table that every test below loops over. A test makes fresh instances from it, so
// nothing carries over between tests or rows.
struct EffectCase
{
    const char* name;
    std::function<std::unique_ptr<InternalPlugin>()> make;
    int hostParameter;         // a parameter whose change the sound shows at once
    float hostValue;           // the normalised value the host moves it to
    std::vector<InternalPlugin*> (*embedded) (InternalPlugin&);   // processors whose state nests in its own
    double leastLevel = 0.01;  // the least RMS its output has over the short runs below
};

// The factory for effects that need no setting up. Its return type is the base pointer, so that
// make<Effect> fits the table's make field directly.
template <typename Effect>
std::unique_ptr<InternalPlugin> make() { return std::make_unique<Effect>(); }

std::unique_ptr<InternalPlugin> makeBusyGlitch()
{
    // Glitches on every other step, so the repeats run too.
    auto glitch = std::make_unique<GlitchProcessor>();
    // Every other step is certain to glitch, so the short runs below reach the repeats without
    // depending on chance.
    for (int step = 0; step < ChanceSequence::numSteps; step += 2)
        glitch->sequence.setProbability (step, 1.0f);
    glitch->getParam (GlitchProcessor::lengthIndex)->setPlainValue (1.0f / 32.0f);
    return glitch;
}

std::unique_ptr<InternalPlugin> makeBusyGate()
{
    // Opens on every other step, so the gate moves.
    auto gate = std::make_unique<GaterProcessor>();
    // The steps between keep their starting probability; raising only every other one gives the
    // gate openings to move between.
    for (int step = 0; step < ChanceSequence::numSteps; step += 2)
        gate->sequence.setProbability (step, 1.0f);
    return gate;
}

std::unique_ptr<InternalPlugin> makeSquareChorus()
{
    auto chorus = std::make_unique<ChorusProcessor>();
    // A square wave makes the delay modulation jump between two levels instead of gliding, which
    // is a harder case for the finite-sound test than a smooth LFO.
    chorus->lfo->generator.setWaveType (WaveGenerator::square);
    return chorus;
}

std::unique_ptr<InternalPlugin> makeDrivenOverdrive()
{
    // Switched on (a new one starts off), with a stage running.
    auto overdrive = std::make_unique<OverdriveProcessor>();
    overdrive->enabledParam.setPlainValue (1.0f);
    overdrive->getParam (OverdriveProcessor::distCIndex)->setPlainValue (50.0f);
    return overdrive;
}

std::unique_ptr<InternalPlugin> makeRingModWithEveryStage()
{
    auto ringMod = std::make_unique<RingModProcessor>();
    // The flanger, chorus and filter stages are switched on so that the tests run their code as
    // well as the carrier's.
    for (auto index : { RingModProcessor::flangerEnableIndex, RingModProcessor::chorusEnableIndex,
                        RingModProcessor::filterEnableIndex })
        ringMod->getParam (index)->setPlainValue (1.0f);
    return ringMod;
}

// In each row the factory and the lambda must name the same effect: the lambda casts the base
// reference with static_cast, which checks nothing at run time. The lambdas capture nothing, which
// is what lets them convert to the plain function pointer in EffectCase.
const EffectCase effectCases[] = {
    { "Flanger", make<FlangerProcessor>, FlangerProcessor::spreadIndex, 0.0f,
      [] (InternalPlugin& p) { return std::vector<InternalPlugin*> { &static_cast<FlangerProcessor&> (p).lfo }; } },
    { "Chorus", makeSquareChorus, ChorusProcessor::delayIndex, 1.0f,
      [] (InternalPlugin& p) { return std::vector<InternalPlugin*> { static_cast<ChorusProcessor&> (p).lfo.get() }; } },
    { "Reverb", make<ReverbProcessor>, ReverbProcessor::widthIndex, 0.0f,
      [] (InternalPlugin& p)
      {
          auto& r = static_cast<ReverbProcessor&> (p);
          // The filter embeds an LFO that is a processor too, so both are listed; waiting for the
          // filter alone would not cover the LFO.
          return std::vector<InternalPlugin*> { &r.filter, &r.filter.lfo };
      } },
    { "Glitch Machine", makeBusyGlitch, GlitchProcessor::dryIndex, 0.0f,
      [] (InternalPlugin& p)
      {
          auto& g = static_cast<GlitchProcessor&> (p);
          return std::vector<InternalPlugin*> { &g.filter, &g.filter.lfo };
      } },
    { "Envelope Follower", make<EnvFollowerProcessor>, EnvFollowerProcessor::thresholdIndex, 1.0f,
      [] (InternalPlugin&) { return std::vector<InternalPlugin*>(); } },
    { "Delay", make<DelayProcessor>, DelayProcessor::dryIndex, 0.0f,
      [] (InternalPlugin& p)
      {
          auto& d = static_cast<DelayProcessor&> (p);
          std::vector<InternalPlugin*> inner;
          // Each delay line has its own filter and LFO, so the list grows by two per line. The
          // casts give the braced list one element type, which two different pointer types would
          // not have.
          for (int line = 0; line < DelayProcessor::numLines; ++line)
              for (InternalPlugin* e : { (InternalPlugin*) &d.getLine (line).filter, (InternalPlugin*) &d.getLine (line).filter.lfo })
                  inner.push_back (e);
          return inner;
      } },
    { "Tremolo", make<TremoloProcessor>, TremoloProcessor::depthIndex, 1.0f,
      [] (InternalPlugin& p) { return std::vector<InternalPlugin*> { &static_cast<TremoloProcessor&> (p).lfo }; } },
    { "Chance Gate", makeBusyGate, GaterProcessor::attackIndex, 1.0f,
      [] (InternalPlugin&) { return std::vector<InternalPlugin*>(); } },
    { "Vibrato", make<VibratoProcessor>, VibratoProcessor::depthIndex, 1.0f,
      [] (InternalPlugin& p) { return std::vector<InternalPlugin*> { &static_cast<VibratoProcessor&> (p).lfo }; } },
    { "Stutter", make<StutterProcessor>, StutterProcessor::positionIndex, 0.3f,
      [] (InternalPlugin&) { return std::vector<InternalPlugin*>(); } },
    { "Skewbox", make<SkewboxProcessor>, SkewboxProcessor::baseIndex, 0.1f,
      [] (InternalPlugin& p)
      {
          auto& s = static_cast<SkewboxProcessor&> (p);
          return std::vector<InternalPlugin*> { &s.autoFilter, &s.autoFilter.lfo, &s.follower };
      } },
    { "Gain", make<GainProcessor>, GainProcessor::gainIndex, 0.3f,
      [] (InternalPlugin&) { return std::vector<InternalPlugin*>(); } },
    { "BitCrusher", make<BitCrusherProcessor>, BitCrusherProcessor::bitsIndex, 0.0f,
      [] (InternalPlugin& p)
      {
          auto& b = static_cast<BitCrusherProcessor&> (p);
          return std::vector<InternalPlugin*> { &b.noiseFilter, &b.noiseFilter.lfo };
      } },
    { "Overdrive 5", makeDrivenOverdrive, OverdriveProcessor::preGainIndex, 0.2f,
      [] (InternalPlugin& p)
      {
          auto& o = static_cast<OverdriveProcessor&> (p);
          return std::vector<InternalPlugin*> { &o.eq, &o.compressor };
      } },
    { "Embertine", make<EmbertineProcessor>, EmbertineProcessor::useLimiterIndex, 1.0f,
      [] (InternalPlugin& p)
      {
          auto& e = static_cast<EmbertineProcessor&> (p);
          return std::vector<InternalPlugin*> { &e.graphicEq, &e.compressor };
      } },
    { "Vaultsong", make<VaultsongProcessor>, VaultsongProcessor::outIndex, 0.5f,
      [] (InternalPlugin& p) { return std::vector<InternalPlugin*> { &static_cast<VaultsongProcessor&> (p).eq }; } },
    { "Limiter", make<LimiterProcessor>, LimiterProcessor::compThresholdIndex, 0.0f,
      [] (InternalPlugin& p)
      {
          auto& l = static_cast<LimiterProcessor&> (p);
          // The order of this list does not matter: it is only used to wait for each stage.
          return std::vector<InternalPlugin*> { &l.compressor, &l.expander, &l.gate };
      },
      1.0e-4 },   // each of its compressors fades its make-up gain in over the first half second
    { "Vocoder", make<Vocoder>, Vocoder::pitchShiftIndex, 1.0f,
      [] (InternalPlugin&) { return std::vector<InternalPlugin*>(); } },
    { "RingMod", makeRingModWithEveryStage, RingModProcessor::freqIndex, 0.9f,
      [] (InternalPlugin& p)
      {
          auto& r = static_cast<RingModProcessor&> (p);
          // The chorus holds its LFO through a pointer, hence the get, while the flanger and the
          // filter stage hold theirs as members. Every nested level is listed, as the caller does
          // not search any deeper.
          return std::vector<InternalPlugin*> { &r.carrier, &r.flanger, &r.flanger.lfo, r.chorus.lfo.get(), &r.chorus,
                                                &r.filterStage, &r.filterStage.lfo };
      } },
};

/** What a block shows of an effect: its output, and the envelope follower's level. */
std::vector<float> observe (InternalPlugin& effect, const Channels& out)
{
    // The second channel is appended to the first, so a change in either makes the vectors differ.
    // The effect must have given at least two channels.
    auto seen = out[0];
    seen.insert (seen.end(), out[1].begin(), out[1].end());

    // The follower's level is added because its threshold might not alter the audio itself; for
    // the other effects the cast gives null and only the sound counts.
    if (auto* follower = dynamic_cast<EnvFollowerProcessor*> (&effect))
        seen.push_back (follower->envelopeLevel[0].load());

    return seen;
}

//==============================================================================
TEST (ModulatedEffects, AHostChangeIsHeardInTheNextBlockWithNoMessageLoop)
{
    for (const auto& c : effectCases)
    {
        SCOPED_TRACE (c.name);
        auto changed = c.make(), unchanged = c.make();
        // Each rig sets the shared transport again before every block it runs, so the two can take
        // turns without disturbing each other's position.
        EffectRig changedRig (*changed, 48000.0), unchangedRig (*unchanged, 48000.0);

        // One second of the same noise brings both instances to the same state with delays and
        // envelopes filled, so the host's write is the only difference left.
        const auto in = whiteNoise (48000, 51, 0.3f);
        changedRig.runStereo (in);
        unchangedRig.runStereo (in);

        // The host writes the value; nothing is delivered on the message thread before the block.
        static_cast<juce::AudioProcessorParameter*> (changed->getParam (c.hostParameter))->setValue (c.hostValue);

        // These 512 samples are exactly one block of the rig, so a change that arrived one block
        // late would not be heard and the test would fail.
        const auto next = whiteNoise (512, 52, 0.3f);
        const auto a = observe (*changed, changedRig.runStereo (next));
        const auto b = observe (*unchanged, unchangedRig.runStereo (next));

        EXPECT_NE (a, b);
    }
}

TEST (ModulatedEffects, TheStateComesBackWholeInAFreshInstance)
{
    for (const auto& c : effectCases)
    {
        SCOPED_TRACE (c.name);
        auto original = c.make();

        // Spreads the values between 0.2 and 0.8, away from the ends of the range, and gives
        // neighbours different ones: 0.422, 0.644 and 0.266 for the first three. Parameters
        // restored in the wrong order would therefore show.
        for (int i = 0; i < original->getNumParams(); ++i)
            original->getParam (i)->setNormalisedValue (0.2f + 0.6f * std::fmod (0.37f * (float) (i + 1), 1.0f), false, 0.0);

        juce::MemoryBlock chunk;
        original->getStateInformation (chunk);

        // The second instance comes from the same factory, so it begins with the factory's
        // settings, not the values written above, and has to get those from the chunk.
        auto restored = c.make();
        restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (waitUntilIdle (*restored));

        // The embedded processors restore their nested state on their own, so an idle outer effect
        // does not mean that they are done too.
        for (auto* inner : c.embedded (*restored))
            ASSERT_TRUE (waitUntilIdle (*inner));

        ASSERT_EQ (restored->getNumParams(), original->getNumParams());

        // Both sides are read back through getValue, so a parameter that snaps to steps is
        // compared with what it really held and not with the number written to it.
        for (int i = 0; i < original->getNumParams(); ++i)
            EXPECT_NEAR (restored->getParam (i)->getValue(), original->getParam (i)->getValue(), 1.0e-4f)
                << original->getParam (i)->getName (64);
    }
}

TEST (ModulatedEffects, TheAudioThreadAllocatesNothingOnceWarmedUp)
{
    for (const auto& c : effectCases)
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        EffectRig rig (*effect, 48000.0);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Eight blocks of noise are made in advance and reused in turn, so that filling the buffer
        // allocates nothing while allocations are counted.
        const auto noise = whiteNoise (512 * 8, 53, 0.4f);
        auto* moved = static_cast<juce::AudioProcessorParameter*> (effect->getParam (c.hostParameter));

        // Stands in for EffectRig::run, which creates its own buffers and would add to the count.
        // The parameter holds hostValue for two blocks and 0.5 for the next two, so the path that
        // takes a change keeps running after the warm-up.
        const auto runBlock = [&] (int block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, noise.data() + 512 * (block % 8), 512);

            // The host automates the parameter; the transport moves on.
            moved->setValue (block % 4 < 2 ? c.hostValue : 0.5f);
            // The transport is set before the block and the sample count raised after it, as in
            // the rig, so that tempo-based effects see a position that moves on.
            rig.moveTransport();
            effect->processBlock (buffer, midi);
            rig.samplesPlayed += 512;
        };

        // On a thread of its own, as a host's audio thread.
        int allocations = -1;
        // The count starts at -1, so a run that never stored a result would fail too. The thread
        // works on locals by reference, so it must be joined before the count is read or they go
        // out of scope.
        std::thread audio ([&] { allocations = allocationsAfterWarmUp (runBlock); });
        audio.join();

        EXPECT_EQ (allocations, 0);
    }
}

TEST (ModulatedEffects, OddBlockSizesAndRatesGiveFiniteSound)
{
    for (const auto& c : effectCases)
    {
        for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const int blockSize : { 1, 7, 480, 513 })
            {
                SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) sampleRate) + " Hz in blocks of "
                              + std::to_string (blockSize));
                auto effect = c.make();
                // Preparation is always for 512 samples while the blocks hold 1, 7, 480 or 513, so
                // the effects meet blocks that are shorter than announced and one that is a sample
                // longer.
                EffectRig rig (*effect, sampleRate, 512);

                // Blocks of one sample get a shorter run to limit the number of calls: at 96 kHz,
                // 0.05 s is 4800 calls, where 0.3 s would be 28800.
                const auto length = rig.samples (blockSize == 1 ? 0.05 : 0.3);
                const auto out = rig.run ({ whiteNoise (length, 54, 0.5f), whiteNoise (length, 55, 0.5f) }, blockSize);

                // The limit of 10 is far above normal level for an input within 0.5; it catches
                // feedback or filters that run away while their values are still finite.
                for (const auto& channel : out)
                    for (const auto v : channel)
                        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 10.0f);

                // Silence is finite as well, so a least level is needed to show that sound came
                // through. The figure is set per effect, since one that fades in is much quieter
                // over so short a run.
                EXPECT_GT (rmsOf (out[0], 0, length), c.leastLevel);
            }
        }
    }
}

TEST (ModulatedEffects, EveryParameterHasAHostIdOfItsOwn)
{
    for (const auto& c : effectCases)
    {
        SCOPED_TRACE (c.name);
        auto effect = c.make();
        // Two names are checked for each parameter, its parameter ID and its Identifier, and
        // either could clash without the other. Inserting into a set reports false for a name
        // already there, so the failure points at the second holder.
        std::set<juce::String> ids;
        std::set<juce::Identifier> keys;

        for (int i = 0; i < effect->getNumParams(); ++i)
        {
            EXPECT_TRUE (ids.insert (effect->getParam (i)->getParameterID()).second) << effect->getParam (i)->getParameterID();
            EXPECT_TRUE (keys.insert (effect->getParam (i)->getIdentifier()).second) << effect->getParam (i)->getIdentifier().toString();
        }

        // getParameters is JUCE's own list, the one a host sees. Equal counts mean that no
        // parameter was left out of it or added to it twice.
        EXPECT_EQ (effect->getParameters().size(), effect->getNumParams());
    }
}
} // namespace
