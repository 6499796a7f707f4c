/*
 * Sets up the flanger's parameters and mixes its output, while the rings, the LFO and the feedback
 * are handled by the LfoDelayEffect base. "Depth", "Freq" and "Warp" are aliases of the embedded
 * LFO's own parameters. For each slice, renderDelayedSlice has to run first: it leaves the input
 * plus feedback in the slice and the delayed signal in wetBlock, and processSlice sums the two.
 */
#include "effects/FlangerProcessor.h"

#include "effects/EffectParameters.h"

namespace
{
const EffectParameterRow feedbackRow { "Feedback", 0.0f, 50.0f, "%", EffectParameterRow::unset, 5.0f };
const EffectParameterRow spreadRow { "Spread", 0.0f, 200.0f, "%", EffectParameterRow::unset, 150.0f,
                                       EffectParameterRow::unset, 0.5f };

juce::NormalisableRange<float> measuresWithCentre (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    // Puts centre at the middle of the control's travel: for 1/64 to 4 measures, the halfway point
    // reads 0.5.
    range.setSkewForCentre (centre);
    return range;
}
} // namespace

FlangerProcessor::FlangerProcessor()
{
    // Ties ParamIndex to the indices of the shared base, so moving either entry stops the build.
    static_assert (depthIndex == sharedDepthIndex && feedbackIndex == sharedFeedbackIndex);
    typeId = 8;

    auto* mix = addAliasParameter (*this, mixParam);
    mix->setPlainValue (100.0f);

    auto* depth = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::ampParam), "Depth");
    depth->getValueObject()->setFullAndCurrentRange (0.025f, 10.0f);
    depth->setUnits ("ms");
    depth->setPlainValue (8.0f);

    addParam (makeEffectParameter (feedbackRow));

    // The rate counts measures of the shared tempo: one cycle per bar unless set otherwise.
    auto* freq = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setUnits ("Hz");
    freq->getValueObject()->setFullAndCurrentRange (0.1f, 10.0f);
    freq->setNormalisedValue (0.1f, false, 0.0);
    freq->setUnits ("meas");
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measuresWithCentre (1.0f / 64.0f, 4.0f, 0.5f));
    freq->setBeatQuantisation (5);

    addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::warpParam), "Warp");
    addParam (makeEffectParameter (spreadRow));

    // Set last, once the unit and the beat range are in place, so that 1 means one measure.
    freq->setPlainValue (1.0f);
    registerParameters();
}

FlangerProcessor::~FlangerProcessor()
{
    shutDownThreads();
}

//==============================================================================
void FlangerProcessor::prepare (double sampleRate, int blockSize)
{
    prepareRings (sampleRate, blockSize, juce::jmax (2048, (int) (2.0 * sampleRate)));
}

void FlangerProcessor::updateParameters()
{
    LfoDelayEffect::updateParameters();
    // Maps the normalised 0..1 to a width of 0..2; the middle of the travel gives 1.
    width = 2.0f * getParam (spreadIndex)->getNormalisedValue();
}

void FlangerProcessor::processSlice (juce::AudioBuffer<float>& slice)
{
    renderDelayedSlice (slice, delayStorage, correctionEnabled.load (std::memory_order_relaxed));

    // The output: 0.7 x (input + feedback) + 0.7 x delayed, on the first two channels.
    const int n = slice.getNumSamples();

    for (int ch = 0; ch < juce::jmin (2, slice.getNumChannels()); ++ch)
    {
        // The gain must come before the add: in the other order the delayed signal would be scaled
        // twice, to 0.49.
        slice.applyGain (ch, 0, n, outputGain);
        slice.addFrom (ch, 0, wetBlock, ch, 0, n, outputGain);
    }
}
