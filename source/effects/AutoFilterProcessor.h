#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/FFTProcessor.h"
#include "effects/dsp/Dsp.h"
#include "synth/lfo/WaveGenProcessor.h"

#include <memory>

/** The filter stage ("AutoFilter", type id 2): one RBJ biquad of a selectable type, run as a
    smoothed two-channel design (direct form I, parameter changes glide over 1024 samples), its
    cutoff swept once per block by an embedded LFO and by an owner's modulation input, its output
    fed to an embedded analyser (while that is enabled). Built-in effect on its own, and the filter every synth voice and
    several effects embed.

    "Freq" goes to the design's cutoff slot and "Res" through the control-to-native conversion of
    the design's slot 2, on every path (knob, type change, state load).

    Threading: the audio thread owns the running design and brings it up to date from the
    parameters at the start of each block. A type change builds a new design on the calling
    thread and hands it over through a lock-free slot; the audio thread takes it at the next block
    and leaves the old one to be freed by the next type change (or the destructor). Editors read a
    separate display design of the same type and settings, under getFilterLock(). */
class AutoFilterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        resIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoWarpIndex,
        lfoPhaseIndex
    };

    /** Filter types 1..9: low-pass, high-pass, band-pass (constant skirt), band-pass (0 dB peak),
        band-stop, low shelf, high shelf, band shelf, all-pass. */
    enum FilterType
    {
        lowPass = 1,
        highPass,
        bandPass1,
        bandPass2,
        bandStop,
        lowShelf,
        highShelf,
        bandShelf,
        allPass
    };

    static constexpr int transitionSamples = 1024;

    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    const juce::String getName() const override { return "AutoFilter"; }
    void reset() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void updateParameters() override;

    /** Replaces the design with the RBJ design of the type (any thread but the audio thread; the
        audio design changes at the next block). A type outside 1..9 is stored but keeps the
        current design. */
    void setFilterType (int type);
    int getFilterType() const noexcept { return filterType.load(); }

    /** A smoothed two-channel RBJ design of a type 1..9 (null for other types). */
    static std::unique_ptr<Dsp::Filter> createDesign (int type, int transition = transitionSamples);

    /** The display design: the current type with the current "Freq" and "Res" applied (not the
        LFO sweep). Use it under getFilterLock(). */
    Dsp::Filter* getFilter() const;
    juce::CriticalSection& getFilterLock() noexcept { return filterLock; }

    /** The cutoff the running design has now, LFO sweep and modulation input included (any
        thread; editors show it). */
    double getAppliedCutoff() const noexcept { return appliedCutoff.load (std::memory_order_relaxed); }

    /** The native value of design slot 2 for a "Res" position (the design's own conversion). */
    static double resToNative (const Dsp::Filter& design, float resNormalised);

    /** Cutoff offset in normalised cutoff units, written by an owner before each block. */
    float modulationInput = 0.0f;

    FFTProcessor analyser;
    WaveGenProcessor lfo;

private:
    void applyFreqAndRes (Dsp::Filter& design, double sampleRate) const;
    void takePendingDesign();
    void setCutoff (double hz);
    double designRate() const noexcept;

    std::atomic<int> filterType { 0 };
    std::unique_ptr<Dsp::Filter> filter;                 // audio thread (and prepare)
    std::atomic<Dsp::Filter*> pendingFilter { nullptr }; // built by setFilterType, taken by the audio thread
    std::atomic<Dsp::Filter*> retiredFilter { nullptr }; // left by the audio thread, freed by setFilterType
    std::unique_ptr<Dsp::Filter> displayFilter;          // under filterLock
    float lastCutoff = 0.0f;
    float lastFreq = -1.0f, lastRes = -1.0f;
    std::atomic<double> appliedCutoff { 0.0 };
    juce::CriticalSection filterLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
