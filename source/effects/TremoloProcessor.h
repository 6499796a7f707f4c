#pragma once

#include "core/processor/InternalPlugin.h"
#include "synth/lfo/WaveGenProcessor.h"

/** The tremolo ("Tremolo", type id 34): the level of the signal swung by an embedded LFO whose
    phase follows the shared transport while it plays, so the swing stays locked to the song
    position (a transport started later in the song starts in the matching phase).

    The gain swings between 1 and 1 - "Depth": 0 % leaves the level untouched and no depth turns
    the signal upside down. Both channels get the same gain. "Depth", "Freq" and "Skew" are the
    LFO's own parameters; "Freq" counts measures of the shared tempo unless switched to Hz.
    Nothing allocates on the audio thread. */
class TremoloProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        depthIndex,
        freqIndex,
        skewIndex,
        numParameters
    };

    TremoloProcessor();
    ~TremoloProcessor() override;

    const juce::String getName() const override { return "Tremolo"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The LFO phase (radians, 0..2 pi) at a song position: whole cycles of "Freq" measures
        counted from the song's start, plus the LFO's phase offset. */
    double phaseAt (const juce::AudioPlayHead::PositionInfo& position) const noexcept;

    WaveGenProcessor lfo;

private:
    void lockToTransport() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloProcessor)
};
