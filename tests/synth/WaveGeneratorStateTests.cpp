// The oscillator's keys in a saved state: written and read back through value trees (binary and
// XML), with safe defaults for missing or corrupt values.

#include "synth/dsp/WaveGenerator.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

// Sets every property away from the value an empty tree gives, so a key that is lost on the way
// shows up as a wrong value. The second half reuses the loaded oscillator to tell keys that reset
// from keys that keep what they had.
TEST (WaveGenerator, StateRoundTripAndDefaults)
{
    WaveGenerator g;
    g.setWaveType (WaveGenerator::triangle);
    g.setMasterPitchOffset (-5.0f);
    g.setToneOffset (3.5f);
    g.setVolume (0.5f);
    g.setPan (0.25f);
    g.setWarp (0.3f);
    g.setOvertoneDepth (16.0f);
    g.setPhaseOffsetTarget (1.25f);
    g.setStereo (true);
    // Set to false so that the true expected after loading can only come from the load itself, not
    // from the saved key.
    g.setHardSync (false);

    juce::ValueTree tree ("Osc");
    g.saveState (tree);
    EXPECT_FALSE ((bool) tree["hardSync"]);

    WaveGenerator loaded;
    loaded.loadState (tree);
    EXPECT_EQ (loaded.getWaveType(), WaveGenerator::triangle);
    // An offset in semitones reads back as a frequency ratio: -5 gives 2^(-5/12), about 0.749.
    EXPECT_NEAR (loaded.getMasterRatio(), std::pow (2.0f, -5.0f / 12.0f), 1.0e-6f);
    EXPECT_NEAR (loaded.getToneOffset(), 3.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (loaded.getVolume(), 0.5f);
    EXPECT_FLOAT_EQ (loaded.getPan(), 0.25f);
    EXPECT_FLOAT_EQ (loaded.getWarp(), 0.3f);
    EXPECT_FLOAT_EQ (loaded.getOvertoneDepth(), 16.0f);
    EXPECT_FLOAT_EQ (loaded.getPhaseOffsetTarget(), 1.25f);
    EXPECT_TRUE (loaded.isStereo());
    EXPECT_TRUE (loaded.isHardSync());   // always on after a load

    // The same state through XML (where every property becomes text).
    WaveGenerator fromXml;
    fromXml.loadState (juce::ValueTree::fromXml (*tree.createXml()));
    EXPECT_EQ (fromXml.getWaveType(), WaveGenerator::triangle);
    EXPECT_NEAR (fromXml.getToneOffset(), 3.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (fromXml.getPan(), 0.25f);
    EXPECT_TRUE (fromXml.isStereo());

    // A tree without keys: sine, ratio 1, depth 64, stereo off, tone 0; volume, pan, warp unchanged.
    loaded.loadState (juce::ValueTree ("Empty"));
    EXPECT_EQ (loaded.getWaveType(), WaveGenerator::sine);
    EXPECT_FLOAT_EQ (loaded.getMasterRatio(), 1.0f);
    EXPECT_FLOAT_EQ (loaded.getOvertoneDepth(), 64.0f);
    EXPECT_FALSE (loaded.isStereo());
    EXPECT_NEAR (loaded.getToneOffset(), 0.0f, 1.0e-6f);
    // These three still hold the values of the first load, so a missing key must leave them alone
    // rather than reset them.
    EXPECT_FLOAT_EQ (loaded.getVolume(), 0.5f);
    EXPECT_FLOAT_EQ (loaded.getPan(), 0.25f);
    EXPECT_FLOAT_EQ (loaded.getWarp(), 0.3f);
}

TEST (WaveGenerator, CorruptStateFallsBackToSafeValues)
{
    juce::ValueTree tree ("Osc");
    tree.setProperty ("waveType", "square please", nullptr);
    // The key is not read as plain semitones: -3 would then give 2^(-3/12), about 0.84, but a
    // ratio of 1 is expected below.
    tree.setProperty ("masterPitchOffset", -3.0, nullptr);
    tree.setProperty ("volume", std::numeric_limits<double>::quiet_NaN(), nullptr);
    tree.setProperty ("blepOvertoneDepth", 0.0, nullptr);
    tree.setProperty ("toneOffset", std::numeric_limits<double>::infinity(), nullptr);

    WaveGenerator g;
    g.loadState (tree);
    EXPECT_EQ (g.getWaveType(), WaveGenerator::sine);
    EXPECT_FLOAT_EQ (g.getMasterRatio(), 1.0f);
    EXPECT_FLOAT_EQ (g.getVolume(), 1.0f);
    // A stored depth of 0 is refused and gives the same 64 as a missing key.
    EXPECT_FLOAT_EQ (g.getOvertoneDepth(), 64.0f);
    EXPECT_TRUE (std::isfinite (g.getPitchRatio()));

    g.prepare (44100.0, 1024);
    g.setMode (WaveGenerator::bandLimited);
    g.setWaveType (WaveGenerator::square);
    // The frequency is an angle in radians per sample: 2 pi x 440 / 44100, about 0.0627.
    g.setFrequency ((float) (juce::MathConstants<double>::twoPi * 440.0 / 44100.0));
    juce::AudioBuffer<float> out (2, 1024);
    out.clear();
    g.render (out, out.getNumSamples());
    // A NaN or infinity that got past the load would spread through the arithmetic into the
    // samples, so the rendered audio is checked as well as the getters.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
}
