#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/UpperLayerHook.h"

#include <memory>

class MidiParam;

/**
    What the processor base needs of the effects chain that a top-level processor owns: the play
    head handed on, the effect in a slot and whether a slot links a parameter (for parameter
    names), and change messages when a slot's effect changes.

    The chain itself (EffectsHost) lives in the effects rack, above the processor base; the rack
    installs the maker once at start-up. Without a maker a top-level processor has no chain.
*/
class EffectsChain : public juce::ChangeBroadcaster
{
public:
    ~EffectsChain() override = default;

    virtual void setPlayHead (juce::AudioPlayHead* playHead) = 0;
    /** The processor held by slot i, or null. */
    virtual juce::AudioProcessor* getEffectProcessor (int slotIndex) const = 0;
    /** Whether slot i links the given processor parameter to its effect. */
    virtual bool slotLinksParameter (int slotIndex, const MidiParam* param) const = 0;

    /** Makes a chain with its name, display title and at least 4 slots. */
    static inline UpperLayerHook<std::unique_ptr<EffectsChain> (const juce::String& name,
                                                                const juce::String& displayName)> maker;

    /** A new chain, or null when no maker is installed. */
    static std::unique_ptr<EffectsChain> make (const juce::String& name, const juce::String& displayName)
    {
        return maker ? maker (name, displayName) : nullptr;
    }
};
