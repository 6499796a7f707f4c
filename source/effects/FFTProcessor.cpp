#include "effects/FFTProcessor.h"

#include "core/MySharedData.h"

FFTProcessor::FFTProcessor() : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    typeId = 12;
    enabledParam.getValueObject()->setValue (1.0f);
    fifo.setSize (fifoCapacity);
    registerParameters();
}

FFTProcessor::~FFTProcessor()
{
    shutDownThreads();
}

void FFTProcessor::prepare (double sampleRate, int blockSize)
{
    if (monoCapacity < blockSize)
    {
        mono.allocate ((size_t) blockSize, true);
        monoCapacity = blockSize;
    }

    setPlayConfigDetails (2, 2, sampleRate, blockSize);
}

void FFTProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (shared->getSampleRate() <= 0.0)
        return;

    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (channels == 0 || n == 0)
        return;

    float level = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
        level += buffer.getMagnitude (ch, 0, n);

    signalPresent.store (level / (float) channels >= 1.0e-5f);
    lastAnalysisTime.store (juce::Time::getMillisecondCounter());

    // Blocks longer than prepared go to the views in the part that fits.
    const auto count = juce::jmin (n, monoCapacity);

    for (int i = 0; i < count; ++i)
    {
        float sum = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
            sum += buffer.getSample (ch, i);

        mono[i] = sum / (float) channels;
    }

    if (count > 0)
        fifo.push (mono.get(), count);
}
