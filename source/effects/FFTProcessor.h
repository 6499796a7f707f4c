#pragma once

#include "core/InternalPlugin.h"
#include "core/SampleFifo.h"

#include <atomic>

/** The analyser ("FFT Processor", type id 12), embedded by effects to feed their spectrum views.
    Its audio callback takes a copy of every block (the mean of the channels) into a sample FIFO
    for the views and notes whether signal is present; it leaves the block unchanged.

    This is the part its embedders need so far: the feed, the signal flag and the time of the last
    block. */
class FFTProcessor : public InternalPlugin
{
public:
    FFTProcessor();
    ~FFTProcessor() override;

    const juce::String getName() const override { return "FFT Processor"; }
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    juce::Component* createEffectEditor() override { return nullptr; }

    /** Samples for the views (the mean of the block's channels). */
    SampleFifo fifo;
    /** True when the last block's level reached 1e-5. */
    std::atomic<bool> signalPresent { false };
    /** The millisecond counter at the last processed block. */
    std::atomic<juce::uint32> lastAnalysisTime { 0 };

    static constexpr int fifoCapacity = 8192;

private:
    juce::HeapBlock<float> mono;
    int monoCapacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
