// The synth processor measured from its own audio callback: pitch, voice allocation and stealing,
// mono glide, MPE per-note bends, clicks, output bounds, state round trips and voice-pool changes
// from the message thread while audio runs.

#include "synth/FervorSynthAP.h"

#include "core/MySharedData.h"
#include "fxrack/EffectsHost.h"
#include "params/ParameterAutomator.h"
#include "support/dsp/SpectrumTools.h"
#include "SynthRender.h"
#include "../support/ProcessorWaits.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Plays notes into a prepared synth block by block on the calling thread and measures the returned
// samples, the voices and the parameters. A test builds a rig, changes parameters or sends MIDI,
// and renders; the small signal helpers then turn channel 0 into a frequency or a largest sample
// step. Changes made from the message side reach the sound through rendering, so a test settles
// the synth and renders before it measures. One test instead runs its own audio thread against the
// rig's synth while the main thread switches modes.
constexpr double sampleRate = 48000.0;
// Many expected numbers below are worked out from 512 samples at 48 kHz, such as 10.7 ms per
// block, 51 scope samples per block and a glide window of eight blocks. Changing either constant
// means working those out again.
constexpr int blockSize = 512;

// Owns one prepared synth with its output buffer, and holds the shared data whose play head the
// synth is given. Rendering carries on from where the last call ended, so voices, envelopes and
// glides run on between calls.
struct SynthRig
{
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
    std::shared_ptr<MySharedData> shared = getSharedData();
    juce::AudioBuffer<float> buffer { 2, blockSize };

    SynthRig()
    {
        // Cleared before prepareToPlay because the tests count on the parameters' default values,
        // such as Filter Freq at 8000.1 and Bend Amount at 2.
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&shared->getPlayHead());
        synth->prepareToPlay (sampleRate, blockSize);
        settle();
    }

    ~SynthRig()
    {
        // The destructor body runs before the members are destroyed, so background work on the
        // synth is waited for while the synth still exists.
        settle();
    }

    /** Lets the state thread and the posted parameter notifications finish. */
    void settle()
    {
        // A failed wait is recorded but does not end the test, so the steps after it still run.
        EXPECT_TRUE (fervor::test::waitUntilIdle (*synth));
    }

    /** Sets a parameter as a control would; the synth takes it at the start of the next block,
        which is rendered here. */
    void setPlain (int index, float value)
    {
        // Settling comes before the render so that posted notifications are done when the block
        // picks up the value. The extra block also moves notes that are already sounding on by 512
        // samples.
        synth->getParam (index)->setPlainValue (value);
        settle();
        render (1);
    }

    /** Renders blocks, with the events given at the start of the first block; returns channel 0
        (and channel 1 into right when given). */
    std::vector<float> render (int numBlocks, const juce::MidiBuffer& events = {}, std::vector<float>* right = nullptr)
    {
        std::vector<float> out;
        out.reserve ((size_t) (numBlocks * blockSize));
        fervor::test::renderSynthBlocks (*synth, buffer, numBlocks, events, out, right);
        return out;
    }

    std::vector<float> renderSeconds (double seconds, const juce::MidiBuffer& events = {})
    {
        // Rounds up to whole blocks, so the result is at least as long as asked: 1.0 s is 93.75
        // blocks, which gives 94 blocks or 48128 samples.
        return render ((int) std::ceil (seconds * sampleRate / blockSize), events);
    }

    // Counts active voices whether or not their key is still down, so a voice in its release tail
    // is included.
    int countSoundingVoices() const
    {
        int sounding = 0;
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* v = synth->getVoice (i))
                sounding += v->isActive() ? 1 : 0;
        return sounding;
    }

    FervSynthVoice* voicePlaying (int note) const { return fervor::test::voicePlaying (*synth, note); }
};

// Puts all messages at sample 0, in the order listed. Tests that need an event inside a block
// build their buffer by hand.
juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

// Equal temperament from A4: note 69 gives 440 Hz and note 57 gives 220 Hz. Fractions of a note
// are allowed.
double frequencyOfNote (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

/** The frequency of the strongest spectral peak above 50 Hz (parabolic interpolation). */
double dominantFrequency (const std::vector<float>& signal, size_t from, int order = 15)
{
    // The spectrum covers 2^order samples, so callers leave at least that many after from. Order
    // 15 is 32768 samples with bins 1.46 Hz apart; order 12 is 4096 samples with bins 11.7 Hz
    // apart.
    std::vector<float> part (signal.begin() + (long) from, signal.end());
    const auto power = synth_test::powerSpectrum (part, order);
    // Starting at 50 Hz skips DC and rumble, and with the loop ending one bin early it keeps both
    // neighbours of the peak inside the spectrum. For order 15, 50 Hz lies at bin 34.1, so the
    // search starts at 35.
    const int first = (int) std::ceil (synth_test::binOf (50.0, sampleRate, order));

    int best = first;
    for (int k = first; k < (int) power.size() - 1; ++k)
        if (power[(size_t) k] > power[(size_t) best])
            best = k;

    // Fits a parabola through the log power of the peak and its two neighbours. Equal neighbours
    // give an offset of 0; logs of -2, 0 and -1 give 0.5 * -1 / -3 = 0.17 of a bin towards the
    // stronger side. The 1e-30 keeps the logarithm finite for an empty bin.
    const auto a = std::log (power[(size_t) best - 1] + 1e-30), b = std::log (power[(size_t) best] + 1e-30),
               c = std::log (power[(size_t) best + 1] + 1e-30);
    const auto offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * sampleRate / (double) (1 << order);
}

// A click shows as a jump between neighbouring samples that is larger than the waveform's own
// slope. The range is cut to the signal, and an empty range gives 0.
float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    float step = 0.0f;
    // Index 0 has no sample before it, so the loop starts at 1 at the earliest. A later start also
    // includes the step into the range from the sample just before it.
    for (size_t i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, s.size()); ++i)
        step = juce::jmax (step, std::abs (s[i] - s[i - 1]));
    return step;
}
} // namespace

//==============================================================================
TEST (SynthProcessor, FreshProcessorHasItsParametersGroupsAndVoices)
{
    SynthRig rig;
    auto& synth = *rig.synth;

    EXPECT_EQ (synth.getParameters().size(), 67);
    EXPECT_EQ (synth.getName(), "Fervor Synth");
    EXPECT_EQ (synth.typeId, 31);
    EXPECT_EQ (synth.defaultPresetName, "funkdafunk");
    EXPECT_EQ (synth.getNumVoices(), 12);
    EXPECT_FALSE (synth.isMpeEnabled());
    EXPECT_EQ (synth.getEffectsHost()->getName(), "FervorSynthFXHost");
    EXPECT_EQ (synth.getEffectsHost()->getDisplayName(), "Synth Effects");

    // plain is the value in the parameter's own units and def is the normalised default. A
    // negative def, as for Detune Decay, means the default is left unchecked.
    struct Case { int index; const char* shown; float plain; float def; };
    const Case cases[] = {
        { 0, "Volume", 0.0f, 100.0f / 103.0f }, { 1, "Voice Gain", 0.0f, 80.0f / 86.0f },
        { 5, "Sustain", -6.0f, 0.95f },         { 10, "Filter Freq", 8000.1f, 0.5f },
        { 20, "Filter Amount", 0.5f, 0.5f },    { 41, "Detune Decay", 5.0f, -1.0f },
        { 60, "OSC1 Overtones", 4.0f, 0.5f },   { 64, "Mod Wheel", 8000.1f, 0.5f },
        { 65, "Bend Amount", 2.0f, 1.0f / 12.0f }, { 66, "Slide", 500.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto* p = synth.getParam (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        EXPECT_EQ (p->getName (100), c.shown) << c.index;
        EXPECT_NEAR (p->getPlainValue(), c.plain, 0.01f) << c.index;
        if (c.def >= 0.0f)
        {
            EXPECT_NEAR (p->getValueObject()->getDefaultValue(), c.def, 1e-5f) << c.index;
        }
    }

    // Mod Wheel and Filter Freq are two parameters with one identifier, which fits their equal
    // rows in the table above.
    EXPECT_TRUE (synth.getParam (64)->isMetaParameter());
    EXPECT_EQ (synth.getParam (64)->getIdentifier(), synth.getParam (10)->getIdentifier());

    const juce::StringArray groupNames { "Envelope", "Filter", "Filter Envelope", "Effects", "Detune", "Oscillators", "Synth - Advanced" };
    for (const auto& g : groupNames)
        EXPECT_TRUE (std::any_of (synth.getGroups().begin(), synth.getGroups().end(),
                                  [&] (const ParameterGroup& pg) { return pg.name == g; })) << g;
    EXPECT_EQ (synth.getGroupName (30), "Effects");
    EXPECT_EQ (synth.getGroupName (2), "");

    // One stereo output and no audio input.
    EXPECT_EQ (synth.getBusCount (true), 0);
    juce::AudioProcessor::BusesLayout stereo, mono, withInput;
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // Starts from the layout that is accepted, so the added input is the one thing that can make
    // it refused.
    withInput = stereo;
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (synth.isBusesLayoutSupported (stereo));
    EXPECT_FALSE (synth.isBusesLayoutSupported (mono));
    EXPECT_FALSE (synth.isBusesLayoutSupported (withInput));
}

TEST (SynthProcessor, ModWheelAndFilterFreqMoveTogether)
{
    SynthRig rig;
    rig.synth->getParam (64)->setNormalisedValue (0.25f, true, 0.0);
    // Compares the two parameters with each other rather than with 0.25, since the rule is that
    // they stay equal.
    EXPECT_FLOAT_EQ (rig.synth->getParam (10)->getNormalisedValue(), rig.synth->getParam (64)->getNormalisedValue());
}

TEST (SynthProcessor, A4RendersA440HzFundamental)
{
    SynthRig rig;
    const auto out = rig.renderSeconds (1.0, events ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }));

    // Skipping 4800 samples leaves out the first 100 ms, where the attack shapes the sound, and
    // still leaves 43328 samples for the 32768-sample spectrum.
    EXPECT_NEAR (dominantFrequency (out, 4800), 440.0, 2.0);
}

TEST (SynthProcessor, ThirteenHeldNotesStealAVoiceAndTwelveSound)
{
    SynthRig rig;
    juce::MidiBuffer midi;
    // Notes 48 to 60 start 40 samples apart, the last at sample 480, so all thirteen arrive within
    // the first block and compete for twelve voices.
    for (int i = 0; i < 13; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), i * 40);

    const auto out = rig.render (20, midi);

    EXPECT_EQ (rig.countSoundingVoices(), 12);
    EXPECT_NE (rig.voicePlaying (60), nullptr) << "the thirteenth note took a voice";

    int missing = 0;
    for (int i = 0; i < 13; ++i)
        missing += rig.voicePlaying (48 + i) == nullptr ? 1 : 0;
    // Exactly one of the thirteen notes has lost its voice. Which one is left open, apart from the
    // newest, which must be sounding.
    EXPECT_EQ (missing, 1);

    for (auto s : out)
        ASSERT_TRUE (std::isfinite (s));
}

TEST (SynthProcessor, MonoLegatoGlidesFromTheSoundingPitch)
{
    SynthRig rig;
    rig.synth->setPoly (false);
    rig.setPlain (FervorSynthAP::portamentoParam, 1.0f);   // slowest glide

    EXPECT_EQ (rig.synth->getNumVoices(), 12) << "the pool never shrinks";

    rig.render (20, events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    // The pointer is kept through the whole test, so the later checks show that this one voice
    // moves from 60 to 64 and back instead of a second voice starting.
    auto* voice = rig.synth->getVoice (0);
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getCurrentlyPlayingNote().initialNote, 60);
    EXPECT_EQ (rig.countSoundingVoices(), 1);

    rig.render (1, events ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) }));
    EXPECT_EQ (voice->getCurrentlyPlayingNote().initialNote, 64);
    EXPECT_EQ (rig.countSoundingVoices(), 1);
    // The offset counts semitones from the note now played, so a glide from 60 to 64 starts at -4.
    // One block at the slowest setting takes off less than half a semitone.
    const auto first = voice->getGlideOffset();
    EXPECT_LT (first, -3.5f);
    EXPECT_GT (first, -4.01f);

    // The pitch sounding shortly after the second key is still near the first note.
    const auto early = rig.render (8);
    // Eight blocks are exactly the 4096 samples of an order 12 spectrum, about 85 ms. Note 63 is
    // 311 Hz, between the 262 Hz the glide leaves and the 330 Hz it heads for.
    EXPECT_LT (dominantFrequency (early, 0, 12), frequencyOfNote (63.0));
    EXPECT_GT (std::abs (voice->getGlideOffset()), 0.0f);
    EXPECT_LT (std::abs (voice->getGlideOffset()), std::abs (first));

    // Releasing the newer key brings the held one back, gliding down from 64.
    rig.render (1, events ({ juce::MidiMessage::noteOff (1, 64) }));
    EXPECT_EQ (voice->getCurrentlyPlayingNote().initialNote, 60);
    // The offset is now measured from 60, so a pitch still above that note gives a positive value.
    EXPECT_GT (voice->getGlideOffset(), 0.5f);

    rig.render (1, events ({ juce::MidiMessage::noteOff (1, 60) }));
    // The voice goes on sounding its release tail, while the instrument already counts no held
    // note.
    EXPECT_TRUE (voice->isPlayingButReleased()) << "the last key releases the voice";
    EXPECT_EQ (rig.synth->getInstrument().getNumPlayingNotes(), 0);
}

TEST (SynthProcessor, MpePerNoteBendMovesOnlyItsOwnNote)
{
    SynthRig rig;
    rig.synth->setMpeEnabled (true);

    // Two notes on two member channels of the lower zone.
    rig.render (4, events ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100),
                             juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100) }));

    const auto bendBefore = rig.synth->getParam (FervorSynthAP::pitchBendParam)->getPlainValue();

    // +2 semitones of the 48-semitone per-note range on channel 2.
    const int twoSemitones = 8192 + juce::roundToInt (8191.0 * 2.0 / 48.0);
    // The wheel value is 8192 + 341 = 8533, which reads back as 341 / 8191 * 48 = 1.998 semitones;
    // the 0.02 tolerance on the bend covers that rounding.
    const auto out = rig.renderSeconds (1.0, events ({ juce::MidiMessage::pitchWheel (2, twoSemitones) }));

    auto* bent = rig.voicePlaying (60);
    auto* still = rig.voicePlaying (67);
    ASSERT_NE (bent, nullptr);
    ASSERT_NE (still, nullptr);
    EXPECT_NEAR (bent->getPitchBend(), 2.0f, 0.02f);
    EXPECT_NEAR (still->getPitchBend(), 0.0f, 1e-6f);

    const auto power = synth_test::powerSpectrum (std::vector<float> (out.begin() + 9600, out.end()), 15);
    const auto at = [&] (double f) { return synth_test::energyAround (power, f, sampleRate, 15, 3); };
    // The first note must have moved from 60 to 62. The second must still be at 67, with next to
    // nothing at 69, where the same bend would have put it.
    EXPECT_GT (at (frequencyOfNote (62.0)), 100.0 * at (frequencyOfNote (60.0)));
    EXPECT_GT (at (frequencyOfNote (67.0)), 100.0 * at (frequencyOfNote (69.0)));

    EXPECT_EQ (rig.synth->getParam (FervorSynthAP::pitchBendParam)->getPlainValue(), bendBefore)
        << "a member channel's wheel is a per-note bend";

    // The zone's master channel moves "Pitch Bend".
    rig.render (1, events ({ juce::MidiMessage::pitchWheel (1, 16383) }));
    // 16383 is the top of the 14-bit wheel and maps to +1; in the legacy test below, wheel value 0
    // maps to -1.
    EXPECT_NEAR (rig.synth->getParam (FervorSynthAP::pitchBendParam)->getPlainValue(), 1.0f, 1e-3f);
}

TEST (SynthProcessor, LegacyWheelMovesPitchBendOnAnyChannel)
{
    SynthRig rig;
    // The synth starts with MPE off, so a wheel on channel 5 moves the shared parameter. With MPE
    // on, that channel would be a member channel and its wheel a per-note bend.
    rig.render (1, events ({ juce::MidiMessage::pitchWheel (5, 0) }));
    EXPECT_NEAR (rig.synth->getParam (FervorSynthAP::pitchBendParam)->getPlainValue(), -1.0f, 1e-3f);
}

TEST (SynthProcessor, NoteOnAndOffMakeNoClick)
{
    SynthRig rig;
    // Sines have no steep edges of their own, so the held note's largest step is a fair measure to
    // compare the note's start and end with.
    for (int osc = 0; osc < 3; ++osc)
        rig.synth->setOscillatorWaveType (osc, WaveGenerator::sine);

    // Note on in the middle of a block, held, then released in the middle of a block.
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 200);
    auto out = rig.render (60, on);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 69), 300);
    const auto tail = rig.render (60, off);
    out.insert (out.end(), tail.begin(), tail.end());

    // Blocks 40 to 49 lie about 430 ms after the start and before the release in block 60, so they
    // show the held note alone.
    const auto heldStart = (size_t) (40 * blockSize);
    const auto steady = largestStep (out, heldStart, heldStart + 10 * blockSize);
    // A silent render would have no steps at all and would pass the comparisons below, so sound is
    // required first.
    ASSERT_GT (steady, 0.0f);

    EXPECT_LE (largestStep (out, 0, 2 * blockSize), steady * 1.2f) << "note on";
    // The release falls at sample 60 * 512 + 300 = 31020 of the joined signal. The first check
    // looks closely around it, the second follows the tail to the end.
    const auto offAt = (size_t) (60 * blockSize + 300);
    EXPECT_LE (largestStep (out, offAt - blockSize, offAt + 4 * blockSize), steady * 1.2f) << "note off";
    EXPECT_LE (largestStep (out, offAt, out.size()), steady * 1.2f) << "release tail";
}

TEST (SynthProcessor, OutputStaysFiniteAndWithinTheSoftClipRange)
{
    SynthRig rig;
    rig.setPlain (FervorSynthAP::volumeParam, 6.0f);
    rig.setPlain (FervorSynthAP::filterResParam, 2.0f);

    juce::MidiBuffer chord;
    // Twelve notes from 36 to 69 fill the twelve voices without stealing, which makes the sum as
    // loud as the pool allows for this chord.
    for (int i = 0; i < 12; ++i)
        chord.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, (juce::uint8) 127), i);

    std::vector<float> right;
    // left is not const because the loop below lists its address beside that of right, and both
    // pointers need the same type.
    auto left = rig.render (100, chord, &right);

    float peak = 0.0f;
    for (auto* channel : { &left, &right })
        for (auto s : *channel)
        {
            ASSERT_TRUE (std::isfinite (s));
            peak = juce::jmax (peak, std::abs (s));
        }

    // The lower bound makes sure that a silent or very quiet render cannot pass the range check.
    EXPECT_GT (peak, 0.3f);
    EXPECT_LE (peak, 1.0f + 1e-5f);
}

TEST (SynthProcessor, ScopeReceivesEveryTenthSample)
{
    SynthRig rig;
    rig.render (1);
    // 512 / 10 rounds down to 51 samples per block. Nothing reads the fifo here, so the second
    // block adds its 51 to those still waiting.
    EXPECT_EQ (rig.synth->scopeFifo.getNumReady(), 51);
    rig.render (1);
    EXPECT_EQ (rig.synth->scopeFifo.getNumReady(), 51 + 51);
}

//==============================================================================
TEST (SynthProcessor, ModulationListsFollowTheVoices)
{
    SynthRig rig;
    auto& synth = *rig.synth;

    // The list is emptied first so that the entry counts and index 0 below refer to the route
    // added here.
    synth.getModulationList (FervorSynthAP::velocitySource).clear();
    synth.addModulation (FervorSynthAP::velocitySource, FervorSynthAP::filterFreqParam);
    // Adding a route that is already listed leaves the list at one entry.
    synth.addModulation (FervorSynthAP::velocitySource, FervorSynthAP::filterFreqParam);
    EXPECT_EQ (synth.getModulationList (FervorSynthAP::velocitySource).size(), 1);

    // Voices number their parameters differently from the synth: the synth's cutoff is parameter
    // 10 and the voice's is 9, while 42 on the synth is 25 on a voice. The distance is not
    // constant, so an index cannot be carried over by a fixed shift.
    for (int v = 0; v < synth.getNumVoices(); ++v)
        EXPECT_TRUE (synth.getVoice (v)->getModulationList (FervSynthVoice::velocityList).contains (synth.getVoice (v)->getParam (9)));

    synth.setModulationAmount (FervorSynthAP::velocitySource, 0, 0.3f);
    // The amount is set on the synth's list by position, and any voice should show it; voice 3
    // stands for the rest.
    EXPECT_FLOAT_EQ (synth.getVoice (3)->getParam (9)->getModulationDepth(), 0.3f);

    synth.removeModulation (FervorSynthAP::velocitySource, 0);
    EXPECT_EQ (synth.getModulationList (FervorSynthAP::velocitySource).size(), 0);
    for (int v = 0; v < synth.getNumVoices(); ++v)
        EXPECT_FALSE (synth.getVoice (v)->getModulationList (FervSynthVoice::velocityList).contains (synth.getVoice (v)->getParam (9)));

    // Entries outside a list change nothing.
    synth.removeModulation (FervorSynthAP::velocitySource, 5);
    // No expectation follows these two calls: index 5 in an empty list and index -1 just have to
    // return without harm.
    synth.setModulationAmount (FervorSynthAP::mpeYSource, -1, 1.0f);
}

TEST (SynthProcessor, EveryParameterAndModulationRouteSurvivesAStateRoundTrip)
{
    SynthRig source;
    auto& a = *source.synth;

    for (int i = 0; i < a.getNumParams(); ++i)
    {
        // The mod wheel moves together with the filter frequency, so giving it a value of its own
        // would overwrite the one set for parameter 10. The effects parameters are left as they
        // are.
        if (i == FervorSynthAP::modWheelParam || (i >= FervorSynthAP::effectsFirstParam && i < 40))
            continue;
        // Spreads the values over 0.2 to 0.8 so that neighbours differ and a mix-up shows: index 1
        // gives 0.62 and index 2 gives 0.38. Any eleven indices in a row get eleven different
        // values.
        a.getParam (i)->setNormalisedValue (0.2f + 0.6f * (float) ((i * 7) % 11) / 10.0f, true, 0.0);
    }

    a.getModulationList (FervorSynthAP::velocitySource).clear();
    a.addModulation (FervorSynthAP::velocitySource, FervorSynthAP::filterFreqParam);
    a.addModulation (FervorSynthAP::velocitySource, 42);
    a.setModulationAmount (FervorSynthAP::velocitySource, 0, 0.25f);
    a.setModulationAmount (FervorSynthAP::velocitySource, 1, 0.75f);
    // The aftertouch and both MPE routes keep the depth they are added with, which the table below
    // expects to be 0.5.
    a.addModulation (FervorSynthAP::afterTouchSource, 11);
    a.addModulation (FervorSynthAP::mpeXSource, 48);
    a.addModulation (FervorSynthAP::mpeYSource, 20);
    a.addModulation (FervorSynthAP::releaseSource, 6);
    a.setModulationAmount (FervorSynthAP::releaseSource, 0, 0.125f);
    a.setPoly (false);
    source.settle();

    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    // The keys of the synth's part of the state.
    const auto tree = a.getState (false);
    for (auto* key : { "VelocityMods", "AftertouchMods", "NoteOffMods", "MPE_X", "MPE_Y", "voiceTree" })
        EXPECT_TRUE (tree.getChildWithName (key).isValid()) << key;
    EXPECT_FALSE ((bool) tree.getProperty ("poly"));
    const auto velocity = tree.getChildWithName ("VelocityMods");
    ASSERT_EQ (velocity.getNumChildren(), 2);
    EXPECT_EQ (velocity.getChild (0).getType().toString(), "paramMod0");
    EXPECT_EQ (velocity.getChild (1).getType().toString(), "paramMod1");
    // A route is stored by its target's identifier, not its index. Parameters 10 and 64 share this
    // one, and the check after loading requires that it resolves to 10.
    EXPECT_EQ (velocity.getChild (0).getProperty ("name").toString(), a.getParam (10)->getIdentifier().toString());
    EXPECT_NEAR ((double) velocity.getChild (1).getProperty ("amount"), 0.75, 1e-6);
    EXPECT_TRUE (tree.getChildWithName ("voiceTree").getChildWithName ("waveType0").isValid());

    SynthRig target;
    auto& b = *target.synth;
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());
    target.settle();
    // Mono mode is waited for separately while messages are pumped, and the test stops here if it
    // does not arrive, as the comparisons below assume a finished load.
    ASSERT_TRUE (fervor::test::pumpUntil ([&] { return ! b.isPoly(); }, 5000));

    // The tolerance grows with the value: about 8 at a plain value of 8000, but 0.001 for values
    // up to 1.
    for (int i = 0; i < a.getNumParams(); ++i)
        EXPECT_NEAR (b.getParam (i)->getPlainValue(), a.getParam (i)->getPlainValue(),
                     1e-3f * juce::jmax (1.0f, std::abs (a.getParam (i)->getPlainValue())))
            << i << " " << a.getParam (i)->getName (100);

    struct Route { int source; int entry; int param; float amount; };
    const Route routes[] = {
        { FervorSynthAP::velocitySource, 0, 10, 0.25f }, { FervorSynthAP::velocitySource, 1, 42, 0.75f },
        { FervorSynthAP::afterTouchSource, 0, 11, 0.5f }, { FervorSynthAP::mpeXSource, 0, 48, 0.5f },
        { FervorSynthAP::mpeYSource, 0, 20, 0.5f }, { FervorSynthAP::releaseSource, 0, 6, 0.125f },
    };

    for (const auto& r : routes)
    {
        auto& list = b.getModulationList (r.source);
        ASSERT_GT (list.size(), r.entry) << r.source;
        // Compares pointers, so the loaded list must hold the target synth's own parameter and not
        // one of the source's.
        EXPECT_EQ (list.get (r.entry), b.getParam (r.param)) << r.source;
        EXPECT_NEAR (list.get (r.entry)->getModulationDepth(), r.amount, 1e-6f) << r.source;
    }

    // Voices follow the loaded lists.
    EXPECT_TRUE (b.getVoice (0)->getModulationList (FervSynthVoice::velocityList).contains (b.getVoice (0)->getParam (25)));
}

TEST (SynthProcessor, StateWithoutVelocityRoutesGetsVoiceGain)
{
    SynthRig rig;
    auto& synth = *rig.synth;
    auto state = synth.getState (false);
    state.removeChild (state.getChildWithName ("VelocityMods"), nullptr);
    // A stored release of 1.0 lies below the 5.0 that the last check asks for, so loading has to
    // raise it.
    state.setProperty ("Release", 1.0, nullptr);

    synth.applyState (state, false);
    rig.settle();

    auto& velocity = synth.getModulationList (FervorSynthAP::velocitySource);
    ASSERT_EQ (velocity.size(), 1);
    EXPECT_EQ (velocity.get (0), synth.getParam (FervorSynthAP::voiceGainParam));
    EXPECT_FLOAT_EQ (velocity.get (0)->getModulationDepth(), 0.5f);
    EXPECT_GE (synth.getParam (FervorSynthAP::releaseParam)->getPlainValue(), 5.0f);
}

//==============================================================================
TEST (SynthProcessor, VoicePoolChangesWhileAudioRunsLandBetweenBlocks)
{
    SynthRig rig;
    std::atomic<bool> stop { false };
    // The audio thread just sets this flag; the test thread reads it after the join and reports
    // the failure.
    std::atomic<bool> broken { false };
    std::atomic<int> blocksRendered { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        int block = 0;

        while (! stop.load())
        {
            juce::MidiBuffer midi;
            // Notes start every eighth block and are ended by channel at the blocks between. The
            // note on channel 1 at block 0 ends at block 12, after the one on channel 3 has begun
            // at block 8, so notes overlap and mode changes meet sounding voices.
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1 + block % 3, 48 + block % 24, (juce::uint8) 100), 10);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::allNotesOff (1 + block % 3), 0);

            buffer.clear();
            {
                const juce::ScopedLock sl (rig.synth->getCallbackLock());
                rig.synth->processBlock (buffer, midi);
            }

            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    broken = true;
            ++block;
            ++blocksRendered;
        }
    });

    // Each change meets at least one more rendered block before the next one comes.
    for (int i = 0; i < 20; ++i)
    {
        // The two remainders run through all four combinations of poly and MPE in the first four
        // steps.
        rig.synth->setPoly (i % 2 == 1);
        rig.synth->setMpeEnabled (i % 3 == 0);
        const auto rendered = blocksRendered.load();
        // Waits for two more finished blocks: the first may have been under way when the change
        // was made, but the second began after it. This is an EXPECT because returning early would
        // destroy a running std::thread, which ends the program.
        EXPECT_TRUE (fervor::test::pumpUntil ([&] { return blocksRendered.load() > rendered + 1; }));
    }

    stop = true;
    // The thread uses the rig and the local flags, so it has to end before they are read for the
    // last time and destroyed.
    audio.join();

    EXPECT_FALSE (broken.load());
    EXPECT_EQ (rig.synth->getNumVoices(), 12);
}

TEST (SynthProcessor, DetuneStartsOffAndFallsToTheNoteInItsDecayTime)
{
    SynthRig rig;
    rig.setPlain (FervorSynthAP::detuneEnvParam, 100.0f);
    rig.setPlain (FervorSynthAP::detuneDecayParam, 500.0f);

    rig.render (1, events ({ juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) }));
    auto* voice = rig.voicePlaying (57);
    ASSERT_NE (voice, nullptr);

    // One block of 512 samples at 48 kHz is 10.7 ms of the 500 ms fall.
    EXPECT_NEAR (voice->getDetuneValue(), 1.0f - 512.0f / 48000.0f / 0.5f, 1e-3f);

    rig.render (24);
    // The fall is linear in time: 25 blocks are 267 ms of 500 ms, which leaves 0.467.
    EXPECT_NEAR (voice->getDetuneValue(), 1.0f - 25.0f * 512.0f / 48000.0f / 0.5f, 1e-3f);

    const auto settled = rig.renderSeconds (1.0);
    // About 233 ms of the fall are left before this one-second render, and the value must then
    // rest at exactly zero rather than merely close to it.
    EXPECT_EQ (voice->getDetuneValue(), 0.0f);
    EXPECT_NEAR (dominantFrequency (settled, 4800), 220.0, 1.5);
}

TEST (SynthProcessor, BendAmountSetsTheMasterAndLegacyBendRanges)
{
    SynthRig rig;
    auto& instrument = rig.synth->getInstrument();
    EXPECT_TRUE (instrument.isLegacyModeEnabled());
    EXPECT_EQ (instrument.getLegacyModePitchbendRange(), 2);

    rig.synth->setMpeEnabled (true);
    EXPECT_FALSE (instrument.isLegacyModeEnabled());
    // The master range is 4 once MPE is on, not the legacy 2. After Bend Amount is set to 3, both
    // the master range and the later legacy range follow it.
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().masterPitchbendRange, 4);
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().perNotePitchbendRange, 48);
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().numMemberChannels, 15);

    rig.setPlain (FervorSynthAP::pitchBendAmountParam, 3.0f);
    EXPECT_EQ (instrument.getZoneLayout().getLowerZone().masterPitchbendRange, 3);

    rig.synth->setMpeEnabled (false);
    EXPECT_EQ (instrument.getLegacyModePitchbendRange(), 3);
}

TEST (SynthProcessor, VoicesMoveModulationsAndAutomationsOnlyWhileTheyRun)
{
    SynthRig rig;
    auto& synth = *rig.synth;
    rig.render (2, events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    auto* voice = rig.voicePlaying (60);
    ASSERT_NE (voice, nullptr);
    // This is the voice's own cutoff, not the synth's, so the readings below show what the
    // sounding note uses.
    auto* freq = voice->getParam (FervSynthVoice::filterFreqParam);
    const auto base = freq->getNormalisedValue();

    // A pressure route: the first value applies at once, a later one ramps over 50 ms (2400
    // samples) across the blocks, and a route removed on another thread ends at the base.
    synth.getModulationList (FervorSynthAP::afterTouchSource).clear();
    synth.addModulation (FervorSynthAP::afterTouchSource, FervorSynthAP::filterFreqParam);
    synth.setModulationAmount (FervorSynthAP::afterTouchSource, 0, 0.4f);
    auto& pressure = voice->getModulationList (FervSynthVoice::afterTouchList);
    pressure.apply (0.25f);
    // The shift is depth times value: 0.4 * 0.25 = 0.1.
    EXPECT_NEAR (freq->getNormalisedValue(), base + 0.1f, 1.0e-4f);

    pressure.apply (0.5f);
    rig.render (1);
    // The target is now 0.4 * 0.5 = 0.2 above the base. One block covers 512 / 2400 = 0.213 of the
    // ramp, so the shift stands at about 0.121.
    EXPECT_NEAR (freq->getNormalisedValue(), base + 0.1f + 0.1f * 512.0f / 2400.0f, 1.0e-4f);
    // Five blocks in all are 2560 samples, just past the 2400 of the ramp, so the full shift must
    // be reached.
    rig.render (4);
    EXPECT_NEAR (freq->getNormalisedValue(), base + 0.2f, 1.0e-4f);

    std::thread ([&] { synth.removeModulation (FervorSynthAP::afterTouchSource, 0); }).join();
    // The removal is complete on the other thread before these blocks run; they let the voice drop
    // the route and return to its base.
    rig.render (2);
    EXPECT_FALSE (freq->isModulated());
    EXPECT_NEAR (freq->getNormalisedValue(), base, 1.0e-4f);

    // An automation of the synth's cutoff moves the voice's while it runs, and only then.
    auto* automator = synth.getParam (FervorSynthAP::filterFreqParam)->getAutomator();
    automator->getDepth().setValue (100.0f);
    automator->setRunning (true);

    // Reads the voice's cutoff after each block, so a movement shows as a spread between the
    // largest and smallest reading.
    auto cutoffsOver = [&] (int blocks)
    {
        std::vector<float> values;
        for (int b = 0; b < blocks; ++b)
        {
            rig.render (1);
            values.push_back (freq->getPlainValue());
        }
        return values;
    };

    const auto automated = cutoffsOver (40);
    EXPECT_GT (*std::max_element (automated.begin(), automated.end()) - *std::min_element (automated.begin(), automated.end()), 10.0f);

    automator->setRunning (false);
    // Two blocks let the last automated value land before the readings start. The comparison after
    // them is exact, so any further movement of the cutoff would fail it.
    rig.render (2);
    const auto still = cutoffsOver (8);
    EXPECT_EQ (*std::max_element (still.begin(), still.end()), *std::min_element (still.begin(), still.end()));
}
