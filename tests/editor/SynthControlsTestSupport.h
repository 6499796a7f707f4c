#pragma once

// What the tests of the synth's own controls share: a synth as an editor meets it (no audio
// running unless a test renders blocks) and mouse events on a component.

#include "support/ControlsTestSupport.h"
#include "support/GuiKitTestSupport.h"
#include "core/MySharedData.h"
#include "support/ProcessorWaits.h"
#include "support/TestHelpers.h"
#include "synth/FervorSynthAP.h"

#include <memory>

namespace fervor::test
{
struct TestSynth
{
    TestSynth()
    {
        defaultStyleSheet();
        synth->loadDefaultPreset = false;
        synth->setPlayHead (&shared->getPlayHead());
        synth->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (waitUntilIdle (*synth));
    }

    ~TestSynth()
    {
        EXPECT_TRUE (waitUntilIdle (*synth));
    }

    MidiParam& param (int index) const { return *synth->getParam (index); }

    /** Renders blocks through the synth's audio callback on this thread. */
    void render (int numBlocks, juce::MidiBuffer events = {})
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < numBlocks; ++b)
        {
            buffer.clear();
            const juce::ScopedLock sl (synth->getCallbackLock());
            synth->processBlock (buffer, events);
            events.clear();
        }
    }

    std::shared_ptr<MySharedData> shared = getSharedData();
    std::unique_ptr<FervorSynthAP> synth = std::make_unique<FervorSynthAP>();
};

/** A press at from, then the pointer moved to to (left button), as the framework reports them. */
inline juce::MouseEvent dragEvent (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    return makeMouseEvent (c, to, leftButton(), from);
}
} // namespace fervor::test
