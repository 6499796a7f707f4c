/*
 * Delays a stereo signal by a time that an LFO swings, and feeds the delayed sound back into the
 * input about a sixteenth note later. process cuts a block into slices and passes them to
 * processSlice; renderDelayedSlice does the delay work on a slice and leaves the result in
 * wetBlock. The delay ring and the feedback ring have their own positions, which move on by the
 * slice length after reading and writing. prepareRings must size both rings and reset the
 * positions before rendering, and updateParameters supplies the depth and feedback that the slices
 * ramp towards.
 */
#include "effects/LfoDelayEffect.h"

#include "core/MySharedData.h"
#include "effects/BarPosition.h"
#include "effects/BlockViews.h"
#include "effects/EffectParameters.h"
#include "effects/dsp/RingBufferRamps.h"

LfoDelayEffect::LfoDelayEffect()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lfo.loadDefaultPreset = false;
    delayStorage.setSize (2, 2048);
    delayStorage.clear();
    wetBlock.setSize (2, sliceLength);
    wetBlock.clear();
    feedbackStorage.setSize (2, 512);
    feedbackStorage.clear();

    for (auto& fifo : scopeFifos)
        fifo.setSize (1000);

    enabledParam.setPlainValue (1.0f);

    lfo.generator.setWaveType (WaveGenerator::sine);
    lfo.generator.clear();
    LfoDelayRead::configureLfo (lfo);
}

LfoDelayEffect::~LfoDelayEffect()
{
    // Called here because this class's members are already destroyed when the base destructor
    // runs.
    shutDownThreads();
}

void LfoDelayEffect::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
}

//==============================================================================
void LfoDelayEffect::prepareRings (double sampleRate, int blockSize, int delayRingSamples)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    delayStorage.setSize (2, delayRingSamples);
    delayStorage.clear();
    wetBlock.setSize (2, sliceLength);
    wetBlock.clear();

    const auto sixteenth = BarPosition::of (shared->getPlayHead().getPositionInfo(), sampleRate).samplesPerBar / 16;
    // Room for the longest of three lengths. At 120 BPM in 4/4 and 48 kHz a bar has 96000 samples,
    // so a sixteenth takes 6000.
    feedbackStorage.setSize (2, juce::jmax (sliceLength, (int) (maxFeedbackSeconds * sampleRate), sixteenth));
    feedbackStorage.clear();

    writePosition = feedbackPosition = 0;
    previousDepth = previousFeedback = 0.0;
    resampler.prepare (sampleRate);
    delayRead.prepare (sliceLength);
    lfo.prepareToPlay (sampleRate, blockSize);
    // Comes last because the length is limited by the storage sized above.
    updateFeedbackLength();
}

void LfoDelayEffect::updateParameters()
{
    lfo.updateParameters();

    // Milliseconds to samples: 5 ms at 48 kHz gives 240.
    depthSamples = (double) getParam (sharedDepthIndex)->getPlainValue() * getSampleRate() / 1000.0;
    feedbackGain = (double) getParam (sharedFeedbackIndex)->getPlainValue() / 100.0;
}

void LfoDelayEffect::updateFeedbackLength() noexcept
{
    const auto sixteenth = BarPosition::of (shared->getPlayHead().getPositionInfo(), getSampleRate()).samplesPerBar / 16;
    // At least one slice long, so a slice never wraps onto itself; at most the storage, so a tempo
    // slowed after preparing may get less than a sixteenth.
    const auto length = juce::jlimit (sliceLength, juce::jmax (sliceLength, feedbackStorage.getNumSamples()), sixteenth);

    if (length != feedbackLength.load (std::memory_order_relaxed))
    {
        feedbackLength.store (length, std::memory_order_relaxed);
        // Keeps the position inside a shortened ring: 7000 in a new length of 6000 becomes 1000.
        feedbackPosition %= length;
    }
}

//==============================================================================
void LfoDelayEffect::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (lfo.getCurrentPlayHead() == nullptr)
        lfo.setPlayHead (getCurrentPlayHead());

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (n <= 0 || channels <= 0)
        return;

    for (int start = 0; start < n; start += sliceLength)
    {
        // The slice refers to the buffer's own memory, so changes to it land in the output; the
        // last one may be shorter.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, start, juce::jmin (sliceLength, n - start));
        processSlice (slice);
    }
}

void LfoDelayEffect::renderDelayedSlice (juce::AudioBuffer<float>& slice, juce::AudioBuffer<float>& delayRing, bool correctSteps)
{
    const int n = slice.getNumSamples();
    updateFeedbackLength();

    lfo.renderBlock (n);
    wetBlock.clear (0, n);

    // The delayed sound of a sixteenth note ago comes back into the input, which goes into the ring.
    auto feedbackRing = leadingView (feedbackStorage, feedbackLength.load (std::memory_order_relaxed));
    // The same position is overwritten further down, so a stored sample returns after one full
    // ring length. The feedback gain was applied when it was stored, hence unity here. The
    // caller's slice keeps the added feedback.
    ringAddWithRamp (slice, feedbackRing, feedbackPosition, 1.0f, 1.0f, n);
    ringWriteWithRamp (delayRing, writePosition, stereoReadView (slice, n), 1.0f, 1.0f, n);

    // The read sits the depth behind the writing and swings by the depth-scaled LFO.
    delayRead.read (resampler, delayRing, lfo.workBuffer, wetBlock, n, depthSamples, previousDepth, depthSamples, writePosition);
    delayRead.correct (lfo.generator, wetBlock, n,
                       LfoDelayRead::correctionScale (lfo.generator, getSampleRate(), correctionFactor), correctSteps);

    // Stored before the width step, so width does not build up through the feedback. The ramp from
    // the previous gain avoids a jump between slices.
    ringWriteWithRamp (feedbackRing, feedbackPosition, wetBlock, (float) previousFeedback, (float) feedbackGain, n);
    previousFeedback = feedbackGain;
    feedbackPosition = (feedbackPosition + n) % feedbackRing.getNumSamples();

    // Width: the side part scaled by width (1 keeps it, 0 is mono).
    float* left = wetBlock.getWritePointer (0);
    float* right = wetBlock.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        // With left 1, right 0 and width 0.5, mid is 0.5 and side -0.25, giving left 0.75 and
        // right 0.25.
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (right[i] - left[i]) * width;
        left[i] = mid - side;
        right[i] = mid + side;
    }

    // Updated after the read, which needs the old depth as the start of its ramp.
    previousDepth = depthSamples;
    writePosition = (writePosition + n) % delayRing.getNumSamples();
    pushScope (n);
}

void LfoDelayEffect::pushScope (int n) noexcept
{
    // Takes one sample in ten and carries the remainder across slices: with n = 64 from phase 0
    // the last index taken is 60, next ends at 70, and the following slice starts at 6.
    int next = scopePhase;

    for (; next < n; next += 10)
        for (int ch = 0; ch < 2; ++ch)
            scopeFifos[(size_t) ch].push (wetBlock.getReadPointer (ch, next), 1);

    scopePhase = next - n;
}

//==============================================================================
void LfoDelayEffect::saveExtraState (juce::ValueTree state)
{
    // The LFO is a processor with its own state, so it is nested in this effect's tree to be saved
    // along with it.
    nestEmbeddedState (*this, state, lfo);
}

void LfoDelayEffect::loadExtraState (juce::ValueTree state)
{
    lfo.applyStateTree (state);
}
