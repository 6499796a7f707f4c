#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/dsp/ChanceSequence.h"
#include "synth/env/ADSR_Generator.h"

/** The chance gate ("Chance Gate", type id 29): a rhythmic gate on the sixteenth notes of the
    shared transport. At every step the sixteen-step ChanceSequence draws: a step that fires
    restarts the envelope's attack from its current level, one that does not lets it release. The
    envelope (attack straight to full level, then release; "Attack" and "Release" are its own
    parameters) is the gate's gain: 1 passes the signal unchanged, 0 silences it.

    Steps are found sample-accurately within a block while the transport plays (sixteen steps
    span four quarter notes, whatever the time signature); a stopped transport triggers nothing
    and the envelope carries on. The gain moves in short linear ramps, so the gate does not
    click. Nothing allocates on the audio thread. */
class GaterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        attackIndex = 0,
        releaseIndex,
        numParameters
    };

    /** The envelope is stepped at most this many samples at a time. */
    static constexpr int stepSlice = 32;

    GaterProcessor();
    ~GaterProcessor() override;

    const juce::String getName() const override { return "Chance Gate"; }
    void releaseResources() override {}
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;

    /** The step 0..15 of a transport position in quarter notes (a negative position counts back
        from the step before 0). */
    static int stepOf (double ppq) noexcept;

    ChanceSequence sequence;
    ADSR_Generator envelope;

    /** The gain the gate applied last (0..1; meters and editors read it). */
    std::atomic<float> gateLevel { 0.0f };

private:
    void enterStep (int step) noexcept;

    int lastStep = -1;
    float lastGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterProcessor)
};
