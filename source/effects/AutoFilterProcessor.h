#pragma once

#include "core/InternalPlugin.h"
#include "effects/FFTProcessor.h"
#include "effects/dsp/Dsp.h"
#include "synth/WaveGenProcessor.h"

#include <memory>

/** The filter stage ("AutoFilter", type id 2): one RBJ biquad of a selectable type, run as a
    smoothed two-channel design (direct form I, parameter changes glide over 1024 samples), its
    cutoff swept once per block by an embedded LFO and by an owner's modulation input, its output
    fed to an embedded analyser. Built-in effect on its own, and the filter every synth voice and
    several effects embed. */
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
    juce::Component* createEffectEditor() override;
    void saveExtraState (juce::ValueTree state) override;
    void loadExtraState (juce::ValueTree state) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** Replaces the design with the RBJ design of the type (any thread). A type outside 1..9 is
        stored but keeps the current design. "Freq" and "Res" are applied to the slots labelled
        "Fc" and "Q". */
    void setFilterType (int type);
    int getFilterType() const noexcept { return filterType.load(); }

    /** A smoothed two-channel RBJ design of a type 1..9 (null for other types). */
    static std::unique_ptr<Dsp::Filter> createDesign (int type, int transition = transitionSamples);

    /** The current design; use it under getFilterLock() while audio may run. */
    Dsp::Filter* getFilter() const noexcept { return filter.get(); }
    juce::CriticalSection& getFilterLock() noexcept { return filterLock; }

    /** Cutoff offset in normalised cutoff units, written by an owner before each block. */
    float modulationInput = 0.0f;

    FFTProcessor analyser;
    WaveGenProcessor lfo;

private:
    void applyFreqAndResToSlots();

    std::atomic<int> filterType { 0 };
    std::unique_ptr<Dsp::Filter> filter;
    juce::AudioBuffer<float> workBuffer;
    float lastCutoff = 0.0f;
    juce::CriticalSection filterLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
