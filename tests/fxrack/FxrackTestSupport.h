#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/MySharedData.h"
#include "fxrack/EffectsHost.h"
#include "support/TestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace fervor::test
{
/** A built-in style effect for the rack tests: its wet signal is the input times -1 (so a crossfade
    g gives (1 - 2g) x), MIDI passes through, and it counts its blocks. */
class InvertingEffect : public InternalPlugin
{
public:
    InvertingEffect()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        typeId = 48;
        addParam (new MidiParam ("Enabled", enabledParam));
        auto* depth = addParam (new MidiParam ("Depth", juce::NormalisableRange<float> (0.0f, 10.0f)));
        depth->getValueObject()->setValue (5.0f);
        registerParameters();
    }

    ~InvertingEffect() override { shutDownThreads(); }

    const juce::String getName() const override { return "Inverter"; }
    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        ++blocks;
        buffer.applyGain (-1.0f);
    }

    std::atomic<int> blocks { 0 };
};

/** Runs a chain over a DC block of 1.0 and returns every output sample of channel 0. */
inline std::vector<float> runDc (EffectsHost& chain, int numSamples, int blockSize = 64)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples; done += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, blockSize);

        midi.clear();
        chain.process (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }

    return out;
}

inline float largestStep (const std::vector<float>& samples)
{
    float step = 0.0f;

    for (size_t i = 1; i < samples.size(); ++i)
        step = std::max (step, std::abs (samples[i] - samples[i - 1]));

    return step;
}

/** The built-in description with this type id from the shared known-plug-in list. */
inline juce::PluginDescription builtInDescription (MySharedData& shared, int typeId)
{
    for (const auto& d : shared.knownPluginList.getTypes())
        if (d.pluginFormatName == "custom" && d.uniqueId == typeId)
            return d;

    return {};
}

/** Scans the test VST3 effect into the shared list and returns its description. */
inline juce::PluginDescription scanFixturePlugin (MySharedData& shared)
{
    const auto bundle = juce::File (FXRACK_FIXTURE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        return {};

    shared.knownPluginList.addType (*found[0]);
    return *found[0];
}
} // namespace fervor::test
