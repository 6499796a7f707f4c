#pragma once

#include "core/processor/InternalPlugin.h"
#include "core/dsp/SampleFifo.h"
#include "core/dsp/StereoBiquad.h"
#include "effects/CompressorProcessor.h"
#include "effects/FFTProcessor.h"
#include "fxrack/EffectsHost.h"
#include "synth/FervSynthVoice.h"
#include "synth/SynthParameterTable.h"
#include "synth/Fervor_MPEInstrument.h"
#include "synth/Fervor_Synthesiser.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/**
    The program's instrument: an MPE synthesiser with up to twelve FervSynthVoices (poly) or one
    gliding voice (mono), followed by an output chain (20 Hz high-pass, analyser, filter LFO, its
    own effects chain, master volume and pan, soft clip) and a scope feed for the editor.

    Its 67 parameters come in seven groups; the voice-related ones are mirrored onto every voice.
    Five modulation sources (note-on velocity, pressure, per-note pitch bend, timbre, note-off
    velocity) drive lists of parameters.

    Threading: process runs on the audio thread under the callback lock. At the start of each block
    the synth copies its parameter values that changed onto the voices, which hand them to their
    DSP when they render. Voice pool changes (poly or mono, rebuilds, MPE zone changes) come from
    the message thread or the state thread and take the callback lock, so they land between two
    blocks. The modulation lists are changed on the message thread and read on the audio thread
    without waiting.
*/
class FervorSynthAP : public InternalPlugin
{
public:
    /** Modulation sources as the editor and the list operations number them. */
    enum ModulationSource
    {
        velocitySource = 0,
        afterTouchSource = 1,
        mpeXSource = 2,
        mpeYSource = 3,
        releaseSource = 4,
        numSources = 5
    };

    /** The synth's own effects chain ("Synth Effects"). */
    EffectsHost* getEffectsHost() const noexcept   { return static_cast<EffectsHost*> (effectsHost.get()); }

    enum ParamIndex
    {
        volumeParam = 0,
        voiceGainParam = 1,
        panParam = 2,
        attackParam = 3,
        releaseParam = 6,
        filterFreqParam = 10,
        filterResParam = 11,
        lfoFreqParam = 12,
        lfoAmpParam = 13,
        filterEnvStrParam = 20,
        effectsFirstParam = 24,
        detuneEnvParam = 40,
        detuneDecayParam = 41,
        oscVolumeParam = 42,
        oscPitchParam = 48,
        oscToneParam = 51,
        oscPhaseParam = 57,
        pitchBendParam = 63,
        modWheelParam = 64,
        pitchBendAmountParam = 65,
        portamentoParam = 66,
        numSynthParams = 67
    };

    static constexpr int maxVoices = 12;
    static constexpr int minimumSubBlock = 32;

    using ModulationList = FervSynthVoice::ModulationList;

    FervorSynthAP();
    ~FervorSynthAP() override;

    //==============================================================================
    const juce::String getName() const override { return "Fervor Synth"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void loadExtraState (juce::ValueTree state) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraParameterValues (const juce::ValueTree& state) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void updateParameters() override;

    //==============================================================================
    // Voices
    void setPoly (bool on);
    bool isPoly() const noexcept { return poly.load(); }
    void rebuildVoices();
    void setMpeEnabled (bool on);
    bool isMpeEnabled() const noexcept { return mpeEnabled.load(); }

    FervSynthVoice* getActiveVoice() const;
    FervSynthVoice* getVoice (int index) const;
    int getNumVoices() const;

    bool getOscillatorStereo (int oscillator);
    void setOscillatorStereo (int oscillator, bool stereo);
    int getOscillatorWaveType (int oscillator) const;
    void setOscillatorWaveType (int oscillator, int type);

    //==============================================================================
    // Modulation routing
    ModulationList& getModulationList (int source) noexcept;
    void addModulation (int source, int parameterIndex);
    void removeModulation (int source, int entry);
    void setModulationAmount (int source, int entry, float amount);
    void loadModulationList (juce::ValueTree list, int source);

    /** The voice parameter that mirrors synth parameter i, or -1. */
    static int voiceCounterpart (int synthIndex) noexcept;
    /** The voice's list index for a source. */
    static int voiceListFor (int source) noexcept;

    /** Sets the base's "Enabled" to 1 or 0. */
    static void setProcessorEnabled (InternalPlugin& p, bool on) { p.enabledParam.setPlainValue (on ? 1.0f : 0.0f); }

    //==============================================================================
    // Editor feeds (written every block, read by the editor's timers)
    SampleFifo scopeFifo;
    std::atomic<float> rmsLeft { 0.0f }, rmsRight { 0.0f }, peakLeft { 0.0f }, peakRight { 0.0f };
    juce::MidiKeyboardState keyboardState;

    CompressorProcessor outputCompressor;
    FFTProcessor analyser;
    WaveGenProcessor filterLfo;

    Fervor_Synthesiser& getSynthesiser() noexcept       { return *synthesiser; }
    Fervor_MPEInstrument& getInstrument() noexcept      { return *instrument; }
    juce::ValueTree getVoiceTemplate() const            { return voiceTemplate; }

private:
    friend class Fervor_Synthesiser;

    void makeParameters();
    /** Gives a parameter its table row: everything at construction, the settings a load imposes
        again otherwise (the same values, so a host value keeps its meaning). */
    static void applyParameterRow (MidiParam& p, const SynthParameterTable::Row& row, bool construction);
    void setUpOutputCompressor();
    void configureParameterRanges();
    void relinkEffectParameters();
    void mirrorAutomators();
    void createAutomators();
    /** Has each synth parameter flag its value changes (see changedValues). */
    void watchValueChanges();
    /** Makes the next block copy every value to the voices again. */
    void forgetPushedValues() noexcept;
    /** Copies a synth parameter's value to the voices (or where it acts) if it changed. Audio thread. */
    void pushChangedValue (int index);
    void applyMasterStage (juce::AudioBuffer<float>& buffer, int n);
    void feedScope (const juce::AudioBuffer<float>& buffer, int n);
    void applyZoneLayout (int masterPitchbendRange);
    float bendAmount() const;
    void rebuildVoicesLocked (juce::OwnedArray<FervSynthVoice>& newVoices);

    // Note handling, called by the synthesiser on the audio thread.
    void startNote (juce::MPENote note);

    StereoBiquad highPass;
    int scopeOffset = 0;
    std::atomic<bool> poly { true };
    juce::ValueTree voiceTemplate { "voice" };
    std::atomic<FervSynthVoice*> lastStartedVoice { nullptr };
    std::atomic<bool> mpeEnabled { false };
    ModulationList lists[numSources];
    std::unique_ptr<Fervor_MPEInstrument> instrument;
    std::unique_ptr<Fervor_Synthesiser> synthesiser;
    float masterGain[2] = { 0.0f, 0.0f };
    bool constructed = false;
    /** The values last copied to the voices (NaN: copy at the next block). Audio thread. */
    std::array<float, numSynthParams> pushedValues;
    /** One bit per synth parameter, set by each change of its value: a block copies only those. */
    std::array<std::atomic<std::uint64_t>, (numSynthParams + 63) / 64> changedValues {};
    /** Whether the voices' automators were last told to run. Audio thread. */
    std::array<bool, numSynthParams> voicesAutomated {};


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FervorSynthAP)
};
