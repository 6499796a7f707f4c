#pragma once

// A prepared synth for the tests of the synth editor's controls: blocks are rendered on the test
// thread as an audio callback would, so whatever the controls hand to the synth is taken at the
// start of the next rendered block.

#include "core/MySharedData.h"
#include "support/ProcessorWaits.h"
#include "synth/FervorSynthAP.h"
#include "synth/SynthRender.h"

#include <gtest/gtest.h>

namespace fervor::test
{
struct SynthControlsRig
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    std::shared_ptr<MySharedData> shared = getSharedData();
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
    juce::AudioBuffer<float> buffer { 2, blockSize };

    SynthControlsRig()
    {
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&shared->getPlayHead());
        synth->prepareToPlay (sampleRate, blockSize);
        EXPECT_TRUE (waitUntilIdle (*synth));
    }

    ~SynthControlsRig() { EXPECT_TRUE (waitUntilIdle (*synth)); }

    void render (int numBlocks = 1, const juce::MidiBuffer& events = {})
    {
        std::vector<float> out;
        renderSynthBlocks (*synth, buffer, numBlocks, events, out);
    }

    MidiParam& param (int index) { return *synth->getParam (index); }

    FervSynthVoice* voicePlaying (int note) const { return fervor::test::voicePlaying (*synth, note); }
};
} // namespace fervor::test
