#pragma once

#include "synth/FervorSynthAP.h"

#include <vector>

namespace fervor::test
{
/** Runs the synth's full audio callback for numBlocks blocks of the buffer's size, with the events
    at the start of the first block, and appends channel 0 to left (and channel 1 to right when
    given). */
inline void renderSynthBlocks (FervorSynthAP& synth, juce::AudioBuffer<float>& buffer, int numBlocks,
                               const juce::MidiBuffer& events, std::vector<float>& left,
                               std::vector<float>* right = nullptr)
{
    const auto n = buffer.getNumSamples();

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvents (events, 0, -1, 0);

        buffer.clear();
        {
            const juce::ScopedLock sl (synth.getCallbackLock());
            synth.processBlock (buffer, midi);
        }

        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        if (right != nullptr)
            right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
}
/** The active voice whose note began as note, or none. */
inline FervSynthVoice* voicePlaying (FervorSynthAP& synth, int note)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* v = synth.getVoice (i))
            if (v->isActive() && v->getCurrentlyPlayingNote().initialNote == note)
                return v;
    return nullptr;
}
} // namespace fervor::test
