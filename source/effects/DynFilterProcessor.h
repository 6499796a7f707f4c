#pragma once

#include "core/processor/InternalPlugin.h"
#include "effects/FFTProcessor.h"
#include "effects/dsp/DesignHandover.h"
#include "effects/dsp/Filter.h"
#include "effects/dsp/FilterCatalogue.h"

#include <atomic>
#include <memory>

/**
    The dynamic filter ("Dynamic Filter", type id 14): one design of any family and type of the
    filter kit, chosen at run time, run over the block. "Freq", "Gain" and "Res" drive whichever
    frequency, gain-like and bandwidth-like slots the current design has; configureShapeParam
    names and ranges the last two after those slots.

    Threads: setFilter and configureShapeParam run on the message thread. A new design is handed
    to the audio thread through an atomic pointer and swapped in at the next block boundary; the
    replaced design comes back the same way and is deleted on the message thread. The slots are
    set from the parameters' values at the start of every block on the audio thread.
*/
class DynFilterProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        mixIndex = 0,
        freqIndex,
        gainIndex,
        resIndex
    };

    DynFilterProcessor();
    ~DynFilterProcessor() override;

    const juce::String getName() const override { return "Dynamic Filter"; }
    void releaseResources() override {}
    void reset() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Takes ownership of a two-channel design and hands it to the audio thread. Once the
        processor has been prepared, also renames "Gain" and "Res" after its slots. Message thread. */
    void setFilter (std::unique_ptr<Dsp::Filter> newFilter);

    /** Names and ranges parameters 2 and 3 after the slots of the last design given. Message thread. */
    void configureShapeParam();

    /** Sets a design's frequency, gain-like and bandwidth-like slots from "Freq", "Gain" and
        "Res", as the processor does for its own design at the start of every block. Lets an owner
        compute the response of what the processor applies on a display design of the same
        family and type. Any thread (reads the parameters' atomic values). */
    void applyParametersTo (Dsp::Filter& design) const noexcept;

    /** The rate of the last prepare; 0 before. */
    double getPreparedRate() const noexcept { return preparedRate.load(); }

    FFTProcessor analyser;
    bool analyserEnabled = true;

    /** The catalogue family and type of the design last given (message thread). An editor
        opens on them and records its choice here, so reopening it keeps the sound. */
    int designFamily = Dsp::Catalogue::rbjBiquad, designType = Dsp::Catalogue::bandPass1;

private:
    struct ShapeSlots
    {
        bool gain = false, stop = false, ripple = false;
        bool bandwidthHz = false, q = false, slope = false, bandwidthOctaves = false;
        Dsp::ParamInfo octaveInfo;
    };

    void installPending() noexcept;

    std::unique_ptr<Dsp::Filter> filter;        // audio thread once prepared
    Dsp::DesignHandover<Dsp::Filter> handover;
    std::atomic<double> preparedRate { 0.0 };
    ShapeSlots shape;                            // message thread
    juce::MidiBuffer analyserMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynFilterProcessor)
};
