#pragma once

#include "core/processor/InternalPlugin.h"

/** The gain stage ("Gain", type id 40): one "Gain" control from -100 to +24 dB (-100 dB is
    silence). A change is ramped linearly across the next block, so moving the control never
    clicks; a new instance fades in from silence over its first block. */
class GainProcessor : public InternalPlugin
{
public:
    enum ParamIndex
    {
        gainIndex = 0,
        numParameters
    };

    GainProcessor();
    ~GainProcessor() override;

    const juce::String getName() const override { return "Gain"; }
    void releaseResources() override {}
    void prepare (double, int) override {}
    void updateParameters() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    double lastGain = 0.0;     // the linear gain reached at the end of the previous block
    double targetGain = 0.0;   // taken from "Gain" at the start of each block

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
