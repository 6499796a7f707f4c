/*
 * Turns the shared LFO delay effect into a vibrato by replacing the input with the delayed signal.
 * The constructor sets up the parameters, two of which belong to the embedded LFO. prepare gives
 * the rings their room, and updateDelayLength then picks how much of the delay ring is in use,
 * from prepare and again before each slice. The used length and writePosition have to agree,
 * because processSlice hands the ring to the renderer cut to that length.
 */
#include "effects/VibratoProcessor.h"

#include "core/MySharedData.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"

namespace
{
using Row = EffectParameterRow;

const EffectParameterRow depthRow { "Depth", 0.05f, 10.0f, "ms", Row::unset, 5.0f };
const EffectParameterRow feedbackRow { "Feedback", 0.0f, 50.0f, "%", Row::unset, 5.0f };
const EffectParameterRow spreadRow { "Spread", 0.0f, 200.0f, "%", Row::unset, 150.0f, Row::unset, 0.5f };

juce::NormalisableRange<float> measures (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);

    // A centre of 0 keeps the range linear, which "Freq" uses; "Depth" puts 0.25 at the middle of
    // its travel.
    if (centre > 0.0f)
        range.setSkewForCentre (centre);

    return range;
}
} // namespace

VibratoProcessor::VibratoProcessor()
{
    static_assert (depthIndex == sharedDepthIndex && feedbackIndex == sharedFeedbackIndex);
    typeId = 35;

    // Parameters are added in ParamIndex order, since updateParameters fetches "Spread" by its
    // index.
    addRenamedAliasParameter (*this, "Mix", mixParam, "Mix");

    auto* depth = addParam (makeEffectParameter (depthRow));
    depth->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures (1.0f / 256.0f, 0.5f, 0.25f));
    depth->setBeatQuantisation (5);
    depth->setPlainValue (0.25f);

    addParam (makeEffectParameter (feedbackRow));

    auto* freq = addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::freqParam), "Freq");
    freq->setUnits ("Hz");
    freq->getValueObject()->setFullAndCurrentRange (0.1f, 10.0f);
    freq->setNormalisedValue (0.1f, false, 0.0);
    freq->setRangeForMode ((int) ParameterValueObject::RangeMode::beat, measures (1.0f / 64.0f, 2.0f, 0.0f));
    freq->setBeatQuantisation (5);
    freq->setUnits ("meas");
    freq->setPlainValue (0.25f);

    addAliasParameter (*this, *lfo.getParam (WaveGenProcessor::warpParam), "Skew");
    addParam (makeEffectParameter (spreadRow));

    // Both channels follow the same LFO.
    lfo.generator.setStereo (false);
    registerParameters();
}

VibratoProcessor::~VibratoProcessor()
{
    shutDownThreads();
}

//==============================================================================
void VibratoProcessor::prepare (double sampleRate, int blockSize)
{
    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar;
    // At 48 kHz the two-second minimum is 96000 samples; a longer bar at the current tempo raises
    // it.
    prepareRings (sampleRate, blockSize, juce::jmax (2048, bar, (int) (minRingSeconds * sampleRate)));
    updateDelayLength();
}

void VibratoProcessor::updateParameters()
{
    LfoDelayEffect::updateParameters();
    // Percent becomes a factor: the default 150 gives 1.5.
    width = getParam (spreadIndex)->getPlainValue() / 100.0f;
}

void VibratoProcessor::updateDelayLength() noexcept
{
    const auto bar = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate()).samplesPerBar;

    // The read stays within twice the depth (at most 20 ms) behind the writing: any bar holds it.
    const auto delay = juce::jlimit (juce::jmin (2048, delayStorage.getNumSamples()), delayStorage.getNumSamples(), bar);

    if (delay != delayLength.load (std::memory_order_relaxed))
    {
        delayLength.store (delay, std::memory_order_relaxed);
        // A shorter ring could leave the position past its end: 70000 in a ring cut to 48000
        // becomes 22000.
        writePosition %= delay;
    }
}

//==============================================================================
void VibratoProcessor::processSlice (juce::AudioBuffer<float>& slice)
{
    // The length must settle before the view is taken, so that both match writePosition.
    updateDelayLength();

    auto delayRing = leadingView (delayStorage, delayLength.load (std::memory_order_relaxed));
    renderDelayedSlice (slice, delayRing, true);

    // The wet result replaces the input; further channels take left and right in turn.
    for (int ch = 0; ch < slice.getNumChannels(); ++ch)
        slice.copyFrom (ch, 0, wetBlock, ch % 2, 0, slice.getNumSamples());
}
