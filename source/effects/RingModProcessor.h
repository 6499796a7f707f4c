#pragma once

#include "core/dsp/SampleFifo.h"
#include "core/processor/InternalPlugin.h"
#include "effects/AutoFilterProcessor.h"
#include "effects/ChorusProcessor.h"
#include "effects/FlangerProcessor.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>

/** The ring modulator ("RingMod", type id 32): the input multiplied sample by sample with an
    audio-rate carrier (an embedded LFO processor set up as a carrier, its "Freq" a chromatic
    note), then optionally run through an embedded flanger, chorus and filter stage, each switched
    by its own "Enable" and mixed by its own "Mix". Every 16th output sample, with the carrier
    added, goes to scopeFifo for the editor's circle scope.

    Threads: prepare sizes every buffer at the processor's own rate and block size; the embedded
    processors take their parameters at the start of their own blocks, so host changes are heard
    in the next block with no message loop; nothing allocates on the audio thread. The audio
    thread is the only writer of scopeFifo, the editor's timer its only reader. */
class RingModProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        toneDepthIndex,
        flangerEnableIndex,
        flangerMixIndex,
        flangerFreqIndex,
        flangerFeedbackIndex,
        chorusEnableIndex,
        chorusMixIndex,
        chorusFreqIndex,
        chorusDepthIndex,
        filterEnableIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex,
        numParameters
    };

    /** One sample in this many goes to the scope. */
    static constexpr int scopeDecimation = 16;
    static constexpr int scopeFifoSize = 512;

    RingModProcessor();
    ~RingModProcessor() override;

    const juce::String getName() const override { return "RingMod"; }
    void releaseResources() override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void loadExtraParameterValues (const juce::ValueTree& state) override;

    /** The key some saved states give the carrier's tone depth: its display name, spelt with a
        blank. States are saved under the parameter's identifier ("ToneDepth"), which every
        file form can hold (an XML preset's element names cannot hold a blank); both are read. */
    static constexpr const char* spacedToneDepthKey = "Tone Depth";

    WaveGenProcessor carrier;
    AutoFilterProcessor filterStage;
    FlangerProcessor flanger;
    ChorusProcessor chorus;

    /** Decimated output plus carrier, for the editor's scope. */
    SampleFifo scopeFifo;

private:
    /** Applies a tone depth saved under spacedToneDepthKey, when the state has no value under
        the parameter's own key. */
    void applySpacedToneDepth (const juce::ValueTree& state);

    /** The embedded processors, in the order their states nest. */
    std::array<InternalPlugin*, 4> embeddedProcessors() noexcept { return { &carrier, &flanger, &chorus, &filterStage }; }

    void configureCarrier();
    void runStage (InternalPlugin& stage, juce::AudioBuffer<float>& work, juce::MidiBuffer& midi);
    void pushScope (int n) noexcept;

    juce::AudioBuffer<float> carrierBuffer { 2, 2 * 1000 }, workBuffer;
    int scopePhase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModProcessor)
};
