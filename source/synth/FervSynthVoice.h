#pragma once

#include "effects/AutoFilterProcessor.h"
#include "params/ObjectWithParamArray.h"
#include "synth/env/ADSR_Generator.h"
#include "synth/ModulationList.h"
#include "synth/VoiceParams.h"
#include "synth/dsp/WaveGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

class MySharedData;

/**
    One MPE note of the synth: three band-limited oscillators, a volume envelope, a resonant filter
    (with its own LFO) driven by a filter envelope, a detune envelope, a glide, pan and volume.

    The voice's 46 parameters mirror the synth processor's parameters of the same meaning (the
    processor keeps them equal). Five modulation lists connect per-note values (note-on velocity,
    note-off velocity, pressure, pitch bend, timbre) to those parameters.

    Threading: the note callbacks and rendering run on the synth's audio thread. At the start of
    each rendered block the voice hands its parameters' current values to its oscillators,
    envelopes and filter, so automation and state loads are heard without the message thread.
    The modulation lists are changed on the message thread and read on the audio thread without
    waiting (see ModulationList).
*/
class FervSynthVoice : public juce::MPESynthesiserVoice,
                       public ObjectWithParamArray,
                       public VoiceParams
{
public:
    /** The five per-note modulation sources, in the order the voice keeps its lists. */
    enum ListIndex
    {
        afterTouchList = 0,
        velocityList,
        releaseList,
        mpeXList,
        mpeYList,
        numLists
    };


    using ModulationList = ::ModulationList;

    FervSynthVoice();
    ~FervSynthVoice() override;

    //==============================================================================
    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples) override;
    using juce::MPESynthesiserVoice::renderNextBlock;
    void setCurrentSampleRate (double newRate) override;

    /** Prepares the voice's DSP for the synth's rate and largest sub-block. */
    void prepare (double newRate, int maximumBlockSize);

    /** Hands the parameters' current values to the oscillators, envelopes and filter; only what
        changed is recomputed (audio thread). */
    void applyParameters() noexcept;

    //==============================================================================
    /** Glide towards the voice's new note from the pitch it sounds now. */
    void startGlideFrom (float note);
    /** Restarts the oscillators at their phase offsets: the new note fades in, and on a voice that
        still sounds (a stolen one) the old note fades out under it. */
    void resetOscillators();
    /** Every parameter's modulation ends at once, with depth 0. */
    void clearModulations();
    /** Every parameter's modulation ends with its ramp out. */
    void resetParams();

    void saveState (juce::ValueTree tree);
    void loadState (juce::ValueTree tree);

    void setFilterAnalyserEnabled (bool enabled);

    /** The voice parameters (one bit each, by ParamIndex) whose automators mirror a running
        automation of the synth: a block visits only those (audio thread, before the block
        renders). */
    void setAutomationMirrored (std::uint64_t parameterBits) noexcept { automationMirrored = parameterBits; }

    /** The sounding note's fields (audio thread; tests read them between blocks). */
    float getGlideOffset() const noexcept   { return glideOffset; }
    float getPitchBend() const noexcept     { return pitchBend; }
    float getDetuneValue() const noexcept   { return detuneValue; }
    double getVoiceSampleRate() const noexcept { return getSampleRate(); }
    /** The synthesiser's note-on counter when this voice's note started. */
    juce::uint32 getNoteOnTime() const noexcept { return noteOnTime; }

    ModulationList& getModulationList (int listIndex) noexcept { return modulationLists[juce::jlimit (0, (int) numLists - 1, listIndex)]; }

    //==============================================================================
    std::shared_ptr<MySharedData> shared;
    float outputGain[2] = { 1.0f, 1.0f };
    ADSR_Generator volumeEnvelope;
    WaveGenerator oscillators[3];
    juce::AudioBuffer<float> workBuffer { 2, 1024 };
    float glideOffset = 0.0f;
    float pitchBend = 0.0f;
    float detuneValue = 0.0f;
    float glideSpeed = 1000.0f;
    ADSR_Generator filterEnvelope;
    float filterEnvelopeStrength = 1.0f;
    AutoFilterProcessor filter;
    ModulationList modulationLists[numLists];

private:
    void makeParameters();
    void updateAutomation (int numSamples);
    void endOfSound();
    void addOutput (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& view, int startSample, int numSamples);

    void renderPiece (juce::AudioBuffer<float>& out, int startSample, int numSamples);
    void advanceModulations (int numSamples) noexcept;
    void applyOscillatorParameters() noexcept;
    void runFilter (juce::AudioBuffer<float>& buffer);

    static_assert (numVoiceParams <= 64, "one bit per parameter");

    juce::MidiBuffer emptyMidi;
    int preparedBlockSize = 512;
    /** The parameters, looked up once (the array never changes after construction). */
    std::array<MidiParam*, numVoiceParams> voiceParams {};
    std::uint64_t automationMirrored = 0;
    /** Parameters whose modulation started or was asked to change since the last block (any
        thread sets a bit), and those whose modulation still moved at the end of the last block
        (audio thread). Only these are advanced. */
    std::atomic<std::uint64_t> modulationActivity { 0 };
    std::uint64_t liveModulations = 0;
    /** Oscillator settings whose values changed since they were last applied (any thread sets
        a bit; all are set when the voice is prepared). */
    std::atomic<std::uint64_t> changedOscillatorValues { 0 };
    static constexpr std::uint64_t allOscillatorValues = ~std::uint64_t { 0 } << oscVolumeParam
                                                         & ~(~std::uint64_t { 0 } << numVoiceParams);
    /** The output gains last worked out, and the volume and pan they came from. */
    float appliedVolumeDb = std::numeric_limits<float>::quiet_NaN();
    float appliedPan = std::numeric_limits<float>::quiet_NaN();
    float channelGain[2] = { 0.0f, 0.0f };
    /** The oscillator settings last applied, from "OSC1 Volume" on (NaN: never). */
    std::array<float, numVoiceParams - oscVolumeParam> appliedOscillatorValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FervSynthVoice)
};
